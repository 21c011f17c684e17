// A prepared statement of the database layer, also read as a recordset row by row, and the
// injected failure of its steps that the tests use to fail the Nth write.
#include <sqlite3.h>

#include <string_view>

#include "AsciiText.h"
#include "Database.h"

namespace vel {

namespace {

// Throws the connection's extended code and message when there is a connection; with none, it
// throws the plain code and the engine's generic text for it. A null message still yields a text.
[[noreturn]] void fail(sqlite3* db, int rc) {
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqlError(code, msg ? msg : "database error");
}

}  // namespace

// Prepares exactly one statement. Empty SQL leaves `stmt_` null, which is rejected. Anything after
// the first statement other than blanks and semicolons is rejected too: "SELECT 1;" passes, while
// "SELECT 1; SELECT 2" finalizes the prepared one and throws.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) fail(db, rc);
    if (!stmt_) throw SqlError(SQLITE_MISUSE, "empty SQL statement");
    for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        if (!IsAsciiSpace(*p) && *p != ';') {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw SqlError(SQLITE_MISUSE, "one SQL statement expected");
        }
    }
}

// The source is left with a null handle, so its destructor's finalize does nothing.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

// Finalizes the handle held so far before taking over the other one; self-assignment is skipped so
// the handle is not finalized and then kept.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Dispatches on the variant's alternative: 1 integer, 2 double, 3 text. Any other alternative
// binds NULL.
void Statement::bind(int i, const DbValue& value) {
    switch (value.raw().index()) {
        case 1:
            bindInteger(i, std::get<1>(value.raw()));
            break;
        case 2:
            bindDouble(i, std::get<2>(value.raw()));
            break;
        case 3:
            bindText(i, std::get<3>(value.raw()));
            break;
        default:
            bindNull(i);
            break;
    }
}

void Statement::bindNull(int i) {
    const int rc = sqlite3_bind_null(stmt_, i);
    if (rc != SQLITE_OK) fail(db_, rc);
}

void Statement::bindInteger(int i, std::int64_t v) {
    const int rc = sqlite3_bind_int64(stmt_, i, v);
    if (rc != SQLITE_OK) fail(db_, rc);
}

void Statement::bindDouble(int i, double v) {
    const int rc = sqlite3_bind_double(stmt_, i, v);
    if (rc != SQLITE_OK) fail(db_, rc);
}

void Statement::bindText(int i, std::string_view v) {
    const int rc =
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(db_, rc);
}

// SQLITE_STATIC makes the engine keep the pointer instead of a copy. The caller must keep `v`
// alive until the parameter is rebound, the statement finalized, or the value no longer needed.
void Statement::bindTextStatic(int i, std::string_view v) {
    const int rc = sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) fail(db_, rc);
}

// Parameters are numbered from 1, so the first value binds `?1`.
void Statement::bindAll(std::initializer_list<DbValue> values) {
    int i = 1;
    for (const auto& v : values) bind(i++, v);
}

namespace {
// Steps left until the injected failure; 0 means none. One countdown is shared by every statement.
long g_failingStep = 0;
}  // namespace

// With n = 3, two steps run and the third throws. Zero or a negative n turns injection off.
// Returns the count that was still pending.
long InjectStepFailure(long n) {
    const long left = g_failingStep;
    g_failingStep = n > 0 ? n : 0;
    return left;
}

bool Statement::step() {
    // The reset lets the statement run again after the injected error, as after a real one.
    if (g_failingStep > 0 && --g_failingStep == 0) {
        sqlite3_reset(stmt_);
        throw SqlError(SQLITE_IOERR, "disk I/O error");
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Resets before throwing so the statement can be stepped again later; `fail` never returns.
    sqlite3_reset(stmt_);
    fail(db_, rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}

// Case-insensitive; the first matching column wins. No match throws.
int Statement::columnIndex(std::string_view name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (EqualsNoCase(columnName(i), name)) return i;
    throw SqlError(SQLITE_ERROR, "Item not found in this collection: " + std::string(name));
}

DbType Statement::columnDeclaredType(int i) const {
    const char* d = sqlite3_column_decltype(stmt_, i);
    return d ? DbTypeFromDeclared(d) : DbType::Other;
}

bool Statement::isNull(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

bool Statement::isNumeric(int i) const {
    const int t = sqlite3_column_type(stmt_, i);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

bool Statement::isText(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_TEXT;
}

double Statement::getDouble(int i) const {
    return sqlite3_column_double(stmt_, i);
}

std::int64_t Statement::getInteger(int i) const {
    return sqlite3_column_int64(stmt_, i);
}

std::string Statement::getText(int i) const {
    return std::string(getTextView(i));
}

// The view points into the engine's buffer and holds only until the next step, reset or finalize.
// A NULL column gives an empty view.
std::string_view Statement::getTextView(int i) const {
    const unsigned char* t = sqlite3_column_text(stmt_, i);
    if (!t) return {};
    return std::string_view(reinterpret_cast<const char*>(t),
                            static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

// BLOB columns come back as text.
DbValue Statement::get(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return DbValue(static_cast<long long>(getInteger(i)));
        case SQLITE_FLOAT:
            return DbValue(getDouble(i));
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return DbValue(getText(i));
        default:
            return DbValue();
    }
}

}  // namespace vel
