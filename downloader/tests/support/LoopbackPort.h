// Loopback addresses and ports for the servers of the downloader's tests and benchmarks.
#pragma once

#include <netinet/in.h>

namespace vel::testing {

// The loopback address at `port` (0: a port the system picks when a socket is bound to it).
sockaddr_in Loopback(int port);

// Binds the socket to a free loopback port and returns the port; -1 when it cannot be bound.
int BindLoopback(int fd);

}  // namespace vel::testing
