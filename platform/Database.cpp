// The database connection: opening and creating database files, statements run with bound values,
// make-table selects, bulk inserts from a row source of the program (an eponymous virtual table),
// transactions, and the rounding of SINGLE columns (the SQL function CSNG and the triggers that
// the layer keeps on every SINGLE column).
#include "Database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "AsciiText.h"
#include "DatabaseShortNames.h"

namespace vel {

namespace {

// The first keyword of a statement, upper-cased.
std::string firstKeyword(std::string_view sql) {
    // Skips leading ASCII whitespace, then gathers letters up to the first non-letter, so "
    // create table t" gives "CREATE". A statement that starts with a comment or a parenthesis
    // gives an empty keyword.
    size_t i = 0;
    while (i < sql.size() && IsAsciiSpace(sql[i])) ++i;
    std::string k;
    while (i < sql.size() && IsAsciiAlpha(sql[i])) k += ToUpperAscii(sql[i++]);
    return k;
}

// CSNG(x): x rounded to single precision; null stays null; text that is no number and values
// beyond the single range are errors, as a single-precision field refuses them.
void csngFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Text and blobs count only when they read as a number. "12.5" passes as FLOAT, while "abc"
    // stays TEXT and is refused, so the statement that called CSNG fails.
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        type = sqlite3_value_numeric_type(v);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            sqlite3_result_error(ctx, "Data type mismatch: a SINGLE field takes numbers only", -1);
            return;
        }
    }
    const double d = sqlite3_value_double(v);
    const float f = static_cast<float>(d);
    // Overflow is judged after narrowing. 1e39 becomes an infinite float from a finite double and
    // is refused. An input that is already infinite stays infinite and passes.
    if (std::isinf(f) && !std::isinf(d)) {
        sqlite3_result_error(ctx, "Overflow: value beyond the SINGLE range", -1);
        return;
    }
    // The float is widened back to a double, so the stored REAL carries the rounding, e.g. 0.1
    // becomes 0.100000001490116.
    sqlite3_result_double(ctx, static_cast<double>(f));
}

// ---- The row source of a bulk insert: an eponymous virtual table "vel_rows" whose hidden
// column takes the source (bound as a pointer), so that one INSERT ... SELECT reads it.

constexpr int kRowColumns = 64;
// The type tag for sqlite3_bind_pointer. sqlite3_value_pointer gives null unless the value was
// bound with this same tag.
const char* const kRowSourcePointer = "vel_RowSource";

// What the insert binds: the source, and the exception that stopped it.
struct RowFeed {
    RowSource* source = nullptr;
    std::exception_ptr error;
};

// base must stay the first member, because every callback casts the engine's cursor pointer back
// to RowCursor.
struct RowCursor {
    sqlite3_vtab_cursor base;
    RowFeed* feed = nullptr;
    bool eof = true;
    // Counts the advances since the last filter and serves as the rowid, so the first row is 1.
    sqlite3_int64 row = 0;
};

int rowsConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    // Declares c0 to c63 and then the hidden column feed. The hidden column's index is kRowColumns
    // (64), which rowsBestIndex looks for. The table name in the schema text is not used.
    std::string schema = "CREATE TABLE x(";
    for (int i = 0; i < kRowColumns; ++i) {
        schema += 'c';
        schema += std::to_string(i);
        schema += ", ";
    }
    schema += "feed HIDDEN)";
    const int rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK) return rc;
    // Allocated with sqlite3_malloc because rowsDisconnect frees it with sqlite3_free. It is
    // zeroed so the engine finds an empty error message field.
    auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!vtab) return SQLITE_NOMEM;
    *vtab = sqlite3_vtab{};
    *out = vtab;
    return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab* vtab) {
    sqlite3_free(vtab);
    return SQLITE_OK;
}

// Only a scan with the feed given is possible.
int rowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // A usable equality on the hidden feed column becomes argv[0] of rowsFilter. It is omitted
        // from rechecking, since the engine could not compare the pointer value.
        if (c.iColumn == kRowColumns && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1e6;
            return SQLITE_OK;
        }
    }
    // With no feed argument the plan is refused, so a query on vel_rows that gives no feed cannot
    // be planned.
    return SQLITE_CONSTRAINT;
}

int rowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    // A fresh cursor starts with eof true and no feed until rowsFilter runs.
    auto* cursor = new (std::nothrow) RowCursor();
    if (!cursor) return SQLITE_NOMEM;
    *out = &cursor->base;
    return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor* cursor) {
    delete reinterpret_cast<RowCursor*>(cursor);
    return SQLITE_OK;
}

// Moves the source on, keeping an exception for the caller of the insert.
int rowsAdvance(RowCursor* c) {
    // Exceptions must not pass through the engine's C frames. The exception is kept in the feed
    // and the scan ends with SQLITE_ERROR, which fails the insert. insertRows then rethrows the
    // kept exception.
    try {
        c->eof = !c->feed->source->next();
        ++c->row;
        return SQLITE_OK;
    } catch (...) {
        c->feed->error = std::current_exception();
        c->eof = true;
        return SQLITE_ERROR;
    }
}

int rowsFilter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<RowCursor*>(cursor);
    // argc is 1 only when rowsBestIndex chose the feed constraint.
    c->feed = argc == 1 ? static_cast<RowFeed*>(sqlite3_value_pointer(argv[0], kRowSourcePointer))
                        : nullptr;
    // Fails when the bound value is NULL, carries another pointer tag, or holds no source.
    if (!c->feed || !c->feed->source) return SQLITE_MISUSE;
    // Resets the count so a rescan numbers its rows from 1 again. The advance then fetches the
    // first row.
    c->row = 0;
    return rowsAdvance(c);
}

int rowsNext(sqlite3_vtab_cursor* cursor) {
    return rowsAdvance(reinterpret_cast<RowCursor*>(cursor));
}

int rowsEof(sqlite3_vtab_cursor* cursor) {
    return reinterpret_cast<RowCursor*>(cursor)->eof ? 1 : 0;
}

int rowsColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int column) {
    auto* c = reinterpret_cast<RowCursor*>(cursor);
    // The hidden feed column sets no result and so reads as NULL.
    if (column >= kRowColumns) return SQLITE_OK;
    try {
        // The source writes the column through RowValue's setters. A column it leaves unset reads
        // as NULL.
        RowValue value(ctx);
        c->feed->source->value(column, value);
        return SQLITE_OK;
    } catch (...) {
        c->feed->error = std::current_exception();
        // The engine sees this generic message. The real exception is kept in the feed for
        // insertRows.
        sqlite3_result_error(ctx, "the row source failed", -1);
        return SQLITE_ERROR;
    }
}

int rowsRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<RowCursor*>(cursor)->row;
    return SQLITE_OK;
}

// Eponymous only (no xCreate): the table exists on every connection without being created.
const sqlite3_module kRowsModule = {.iVersion = 0,
                                    .xCreate = nullptr,
                                    .xConnect = rowsConnect,
                                    .xBestIndex = rowsBestIndex,
                                    .xDisconnect = rowsDisconnect,
                                    .xDestroy = nullptr,
                                    .xOpen = rowsOpen,
                                    .xClose = rowsClose,
                                    .xFilter = rowsFilter,
                                    .xNext = rowsNext,
                                    .xEof = rowsEof,
                                    .xColumn = rowsColumn,
                                    .xRowid = rowsRowid,
                                    .xUpdate = nullptr,
                                    .xBegin = nullptr,
                                    .xSync = nullptr,
                                    .xCommit = nullptr,
                                    .xRollback = nullptr,
                                    .xFindFunction = nullptr,
                                    .xRename = nullptr,
                                    .xSavepoint = nullptr,
                                    .xRelease = nullptr,
                                    .xRollbackTo = nullptr,
                                    .xShadowName = nullptr};

}  // namespace

void RowValue::setNull() {
    sqlite3_result_null(static_cast<sqlite3_context*>(context_));
}
void RowValue::setInteger(std::int64_t v) {
    sqlite3_result_int64(static_cast<sqlite3_context*>(context_), v);
}
void RowValue::setDouble(double v) {
    sqlite3_result_double(static_cast<sqlite3_context*>(context_), v);
}
// SQLITE_TRANSIENT makes the engine copy the text, so the view only has to last for this call.
void RowValue::setText(std::string_view v) {
    sqlite3_result_text(static_cast<sqlite3_context*>(context_), v.data(),
                        static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
void RowValue::set(const DbValue& v) {
    // Alternatives 1, 2 and 3 map to integer, double and text. Any other alternative is set as
    // NULL.
    switch (v.raw().index()) {
        case 1:
            setInteger(std::get<1>(v.raw()));
            break;
        case 2:
            setDouble(std::get<2>(v.raw()));
            break;
        case 3:
            setText(std::get<3>(v.raw()));
            break;
        default:
            setNull();
            break;
    }
}

namespace {

// SqlError saying so for a path longer than the system takes.
void RefuseTooLong(const std::string& path) {
    // PATH_MAX counts the terminating null, so a path of PATH_MAX characters is already refused.
    if (path.size() >= PATH_MAX) ThrowPathTooLong(path);
}

}  // namespace

Database Database::openWith(const std::string& path, int flags) {
    Database d;
    // The folder is held open while the connection lives: the short name goes through it.
    const EngineFileName engine =
        EngineTakesPath(path) ? EngineFileName{path} : ShortNameThroughFolder(path, d.folder_);
    const int rc =
        sqlite3_open_v2(engine.name.c_str(), &d.db_, flags | SQLITE_OPEN_NOMUTEX, engine.vfs);
    if (rc != SQLITE_OK) {
        // When no handle was allocated, only the result code can describe the error.
        // sqlite3_close_v2 on a null handle does nothing. d's destructor still closes a held
        // folder.
        const std::string msg = d.db_ ? sqlite3_errmsg(d.db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(d.db_);
        d.db_ = nullptr;
        throw SqlError(rc, msg + ": " + path);
    }
    d.path_ = path;
    // Extended codes let SqlError carry detailed codes such as a unique-constraint failure, not
    // only the primary code.
    sqlite3_extended_result_codes(d.db_, 1);
    // A locked database is retried for up to 5000 ms before SQLITE_BUSY is reported.
    sqlite3_busy_timeout(d.db_, 5000);
    // CSNG is registered on every connection opened here because the rounding triggers call it. A
    // write to a SINGLE column fails on a connection that lacks it.
    sqlite3_create_function_v2(d.db_, "CSNG", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               csngFunction, nullptr, nullptr, nullptr);
    // The module is eponymous, so vel_rows can be used at once without a CREATE VIRTUAL TABLE.
    sqlite3_create_module_v2(d.db_, "vel_rows", &kRowsModule, nullptr, nullptr);
    return d;
}

Database Database::Create(const std::string& path) {
    RefuseTooLong(path);
    std::error_code ec;
    // An empty path is refused too, since it would name a temporary database rather than a file.
    if (path.empty() || std::filesystem::exists(path, ec))
        throw SqlError(SQLITE_CANTOPEN, "Database already exists: " + path);
    Database d = openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The page size has to be set before anything is written to the new file.
    d.execute("PRAGMA page_size=8192");
    d.execute("PRAGMA user_version=1");  // the first write makes the file
    return d;
}

namespace {
// The injected opening failure: the first failing opening (0: none) and the openings tried.
std::atomic<long> g_failingOpenFrom{0};
std::atomic<long> g_opensTried{0};
}  // namespace

long InjectOpenFailure(long n) {
    // A value n above 0 makes opening n and every later one fail. After InjectOpenFailure(3),
    // openings 1 and 2 succeed and all from 3 on throw. A value of 0 or below turns the failure
    // off.
    g_failingOpenFrom = n > 0 ? n : 0;
    // Returns the openings counted since the previous call and starts the count again from zero.
    return g_opensTried.exchange(0);
}

Database Database::openExisting(const std::string& path, int flags) {
    // Counted before any check, so injected failures and refused paths also count as tries.
    const long opening = ++g_opensTried;
    const long failingFrom = g_failingOpenFrom;
    if (failingFrom > 0 && opening >= failingFrom)
        throw SqlError(SQLITE_CANTOPEN, "unable to open database file: " + path);
    RefuseTooLong(path);
    std::error_code ec;
    // An error while inspecting the path reads as not found.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        throw SqlError(SQLITE_CANTOPEN, "Could not find file '" + path + "'.");
    Database d = openWith(path, flags);
    d.scalar("SELECT count(*) FROM sqlite_schema");  // refuses a file of another kind
    return d;
}

Database Database::Open(const std::string& path) {
    Database d = openExisting(path, SQLITE_OPEN_READWRITE);
    // A file opened for writing may still be read-only, for example when it is write-protected.
    // Triggers are added only when the connection can write.
    if (!sqlite3_db_readonly(d.db_, "main")) d.ensureSingleRounding();
    return d;
}

Database Database::OpenReadOnly(const std::string& path) {
    return openExisting(path, SQLITE_OPEN_READONLY);
}

// The source is left with no handle and descriptor -1, so its destructor closes nothing.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      folder_(std::exchange(other.folder_, -1)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // Releases this object's own connection and folder before taking over the other's.
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        folder_ = std::exchange(other.folder_, -1);
    }
    return *this;
}

Database::~Database() {
    close();
}

void Database::close() {
    if (db_) {
        // An open transaction is rolled back first, so unfinished writes are dropped rather than
        // kept.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}

void Database::useBuildSettings() {
    // Writes keep their full syncs: the database being rebuilt may be the user's only copy of
    // the history and its split events, and one transaction costs only a few syncs.
    execute("PRAGMA cache_size=-262144");
    execute("PRAGMA temp_store=MEMORY");
}

Statement Database::prepare(std::string_view sql) {
    // Happens on a closed or moved-from object.
    if (!db_) throw SqlError(SQLITE_MISUSE, "Object invalid or no longer set.");
    return Statement(db_, sql);
}

void Database::execute(std::string_view sql, std::initializer_list<DbValue> values) {
    Statement s = prepare(sql);
    s.bindAll(values);
    s.run();
    // After a CREATE or ALTER, any new SINGLE column gets its rounding triggers.
    const std::string k = firstKeyword(sql);
    if (k == "CREATE" || k == "ALTER") {
        // The finished statement is released before ensureSingleRounding prepares its own
        // statements.
        s = Statement();
        ensureSingleRounding();
    }
}

DbValue Database::scalar(std::string_view sql, std::initializer_list<DbValue> values) {
    Statement s = prepare(sql);
    s.bindAll(values);
    // An empty result gives a null DbValue. Only the first column of the first row is returned.
    if (!s.step() || s.columnCount() < 1) return DbValue();
    return s.get(0);
}

void Database::selectInto(const std::string& table, std::string_view select,
                          std::initializer_list<DbValue> values,
                          const std::map<std::string, DbType>& exprTypes) {
    // The check ignores case and also counts views.
    if (tableExists(table)) throw SqlError(SQLITE_ERROR, "table " + table + " already exists");
    std::string create = "CREATE TABLE " + QuoteIdentifier(table) + " (";
    std::string picks;
    bool wrap = false;
    {
        // The select is prepared only to read its result columns. It is neither bound nor run
        // here.
        Statement s = prepare(select);
        const int n = s.columnCount();
        if (n < 1) throw SqlError(SQLITE_ERROR, "a make-table select needs result columns");
        for (int i = 0; i < n; ++i) {
            const std::string name = s.columnName(i);
            // A declared type exists only for a column taken straight from a table. Expressions
            // have none and need an entry in exprTypes, or the call throws.
            const char* decl = sqlite3_column_decltype(s.handle(), i);
            const DbType source = decl ? DbTypeFromDeclared(decl) : DbType::Other;
            std::string declared;
            DbType type;
            if (auto it = exprTypes.find(name); it != exprTypes.end()) {
                type = it->second;
                declared = DbTypeName(type);
            } else if (decl) {
                declared = decl;
                type = source;
            } else {
                throw SqlError(SQLITE_ERROR, "no type for the result column " + name);
            }
            if (i) create += ", ";
            create += QuoteIdentifier(name);
            create += ' ';
            create += declared;
            // A SINGLE column filled from another SINGLE column holds rounded values already.
            const bool round = type == DbType::Single && source != DbType::Single;
            wrap = wrap || round;
            if (i) picks += ", ";
            if (round) {
                picks += "CSNG(";
                picks += QuoteIdentifier(name);
                picks += ')';
            } else {
                picks += QuoteIdentifier(name);
            }
        }
    }
    create += ")";
    {
        Statement c = prepare(create);
        c.run();
    }
    std::string insert = "INSERT INTO " + QuoteIdentifier(table) + " ";
    // The wrap is needed because the new table's triggers exist only after this insert. The bound
    // values still reach the parameters of the inner select.
    if (wrap)
        insert += "SELECT " + picks + " FROM (" + std::string(select) + ")";
    else
        insert += std::string(select);
    {
        Statement ins = prepare(insert);
        ins.bindAll(values);
        ins.run();
    }
    ensureSingleRounding();
}

std::int64_t Database::insertRows(const std::string& table, int columns, RowSource& source) {
    if (columns < 1 || columns > kRowColumns)
        throw SqlError(SQLITE_ERROR, "a bulk insert takes 1 to 64 columns");
    std::string sql = "INSERT INTO " + QuoteIdentifier(table) + " SELECT ";
    for (int i = 0; i < columns; ++i) {
        sql += i ? ", c" : "c";
        sql += std::to_string(i);
    }
    // The argument of vel_rows(?1) fills the hidden feed column, which is the equality that
    // rowsBestIndex accepts. c0 to c(n-1) fill the table's first n columns in order.
    sql += " FROM vel_rows(?1)";
    Statement insert = prepare(sql);
    // The feed lives on this stack frame. It is bound without a destructor and outlasts the run.
    RowFeed feed{&source, nullptr};
    sqlite3_bind_pointer(insert.handle(), 1, &feed, kRowSourcePointer, nullptr);
    try {
        insert.run();
    } catch (const SqlError&) {
        // An exception from the source takes precedence over the engine's generic error.
        if (feed.error) std::rethrow_exception(feed.error);
        throw;
    }
    // The count is the rows inserted by this statement. The engine does not count the updates made
    // by rounding triggers.
    return changes();
}

bool Database::tableExists(std::string_view table) {
    Statement s = prepare(
        "SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE");
    s.bindText(1, table);
    return s.step();
}

std::vector<DbColumn> Database::tableColumns(std::string_view table) {
    std::vector<DbColumn> cols;
    // An unknown table gives an empty list.
    Statement s = prepare("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
    s.bindText(1, table);
    while (s.step()) {
        DbColumn c;
        c.name = s.getText(0);
        c.declared = s.getText(1);
        c.type = DbTypeFromDeclared(c.declared);
        cols.push_back(std::move(c));
    }
    return cols;
}

std::int64_t Database::changes() const {
    return db_ ? sqlite3_changes64(db_) : 0;
}

void Database::begin() {
    execute("BEGIN");
}
void Database::commit() {
    execute("COMMIT");
}
void Database::rollback() {
    // Does nothing when no transaction is open, so an extra rollback raises no error.
    if (db_ && !sqlite3_get_autocommit(db_)) execute("ROLLBACK");
}
bool Database::inTransaction() const {
    return db_ && !sqlite3_get_autocommit(db_);
}

std::string Database::SingleTriggerName(const std::string& table, const std::string& column,
                                        bool insert) {
    // Built from the raw names and quoted only where used: table Prices with column Close gives
    // vel_single_Prices_Close_ins.
    return "vel_single_" + table + "_" + column + (insert ? "_ins" : "_upd");
}

void Database::ensureSingleRounding() {
    std::vector<std::pair<std::string, bool>> tables;  // name, without rowid
    {
        // wr marks WITHOUT ROWID tables. Only tables of main are covered, and the engine's own
        // sqlite_ tables are skipped.
        Statement s = prepare(
            "SELECT name, wr FROM pragma_table_list WHERE schema='main' AND type='table' "
            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (s.step()) tables.emplace_back(s.getText(0), s.getInteger(1) != 0);
    }
    std::set<std::string> triggers;
    {
        // Existing names are collected so that repeated calls create only the missing triggers.
        Statement s = prepare("SELECT name FROM sqlite_schema WHERE type='trigger'");
        while (s.step()) triggers.insert(s.getText(0));
    }
    for (const auto& [t, withoutRowid] : tables) {
        const auto columns = tableColumns(t);
        // How a trigger finds the row it rounds: its rowid, or its primary key.
        std::string where;
        // A WITHOUT ROWID table finds the row by all of its key columns, joined with AND in key
        // order.
        if (!withoutRowid) {
            where = "rowid = NEW.rowid";
        } else {
            Statement pk =
                prepare("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk");
            pk.bindText(1, t);
            while (pk.step()) {
                const std::string q = QuoteIdentifier(pk.getText(0));
                if (!where.empty()) where += " AND ";
                where += q + " = NEW." + q;
            }
        }
        for (const auto& c : columns) {
            if (c.type != DbType::Single) continue;
            const std::string qt = QuoteIdentifier(t), qc = QuoteIdentifier(c.name);
            // The trigger fires only when the value is not already a single. Inserting 0.1
            // triggers an update to 0.100000001490116, and on that update the condition is false,
            // so the trigger stops. For NULL, IS NOT is false, so nothing fires. For "abc", CSNG
            // raises an error and the whole statement fails.
            const std::string body = " WHEN NEW." + qc + " IS NOT CSNG(NEW." + qc +
                                     ") BEGIN UPDATE " + qt + " SET " + qc + " = CSNG(NEW." + qc +
                                     ") WHERE " + where + "; END";
            const std::string ins = SingleTriggerName(t, c.name, true);
            const std::string upd = SingleTriggerName(t, c.name, false);
            // A trigger that already has the name is kept as it is.
            if (!triggers.count(ins))
                prepare("CREATE TRIGGER " + QuoteIdentifier(ins) + " AFTER INSERT ON " + qt + body)
                    .run();
            // The update trigger watches only this column, so updates to other columns do not fire
            // it.
            if (!triggers.count(upd))
                prepare("CREATE TRIGGER " + QuoteIdentifier(upd) + " AFTER UPDATE OF " + qc +
                        " ON " + qt + body)
                    .run();
        }
    }
}

}  // namespace vel
