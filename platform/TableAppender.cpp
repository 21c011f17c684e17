// A table appended row by row, as a table-type recordset does with AddNew and Update: the
// rounding of its SINGLE fields done as they are set, while the table's rounding triggers are
// set aside.
#include <sqlite3.h>

#include <cmath>
#include <string_view>

#include "AsciiText.h"
#include "Database.h"

namespace vel {

// Appends rows to one table through a single prepared INSERT that lists each column that
// tableColumns gives, in its order. Construction drops the trigger named by SingleTriggerName for
// each SINGLE column and notes that it did; the destructor then calls ensureSingleRounding. A
// caller repeats addNew, the set calls by field index (fieldIndex maps a name to one) and update.
// SINGLE values are cut to float precision as they are bound, so rows added while the triggers are
// gone are still rounded.
TableAppender::TableAppender(Database& db, const std::string& table) : db_(&db) {
    const auto cols = db.tableColumns(table);
    if (cols.empty()) throw SqlError(SQLITE_ERROR, "no such table: " + table);
    for (const auto& c : cols) {
        if (c.type != DbType::Single) continue;
        db.execute("DROP TRIGGER IF EXISTS " +
                   QuoteIdentifier(Database::SingleTriggerName(table, c.name, true)));
        triggersSetAside_ = true;
    }
    std::string sql = "INSERT INTO " + QuoteIdentifier(table) + " (";
    std::string params;
    for (size_t i = 0; i < cols.size(); ++i) {
        names_.push_back(cols[i].name);
        types_.push_back(cols[i].type);
        if (i) sql += ", ";
        sql += QuoteIdentifier(cols[i].name);
        // Field i of names_ and types_ is parameter i + 1 of insert_, which each setter relies on.
        params += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + params + ")";
    insert_ = db.prepare(sql);
}

TableAppender::~TableAppender() {
    if (!triggersSetAside_) return;
    // The INSERT is released first, so no statement of this appender is still prepared when the
    // rounding is put back.
    insert_ = Statement();
    try {
        db_->ensureSingleRounding();
    } catch (...) {
        // A database that cannot take them now gets them back when it is next opened.
    }
}

void TableAppender::addNew() {
    // Each parameter becomes NULL, so a column not set for the new row is inserted as NULL, not
    // with the previous row's value.
    sqlite3_clear_bindings(insert_.handle());
}

int TableAppender::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (EqualsNoCase(names_[i], name)) return static_cast<int>(i);
    throw SqlError(SQLITE_ERROR, "Item not found in this collection: " + std::string(name));
}

void TableAppender::set(int field, const DbValue& value) {
    if (value.isInteger() || value.isDouble()) {
        // A number for a SINGLE column goes through setDouble for its rounding; a double for
        // another column stays a double.
        if (types_[static_cast<size_t>(field)] == DbType::Single || value.isDouble())
            setDouble(field, value.toDouble());
        else
            setInteger(field, value.toInteger());
        return;
    }
    insert_.bind(field + 1, value);
}

void TableAppender::setDouble(int field, double v) {
    if (types_[static_cast<size_t>(field)] == DbType::Single) {
        const float f = static_cast<float>(v);
        // A finite value past float range, such as 1e39, becomes infinity as a float and is
        // refused; an infinite input passes as it is.
        if (std::isinf(f) && !std::isinf(v))
            throw SqlError(SQLITE_ERROR, "Overflow: value beyond the SINGLE range");
        v = f;
    }
    insert_.bindDouble(field + 1, v);
}

void TableAppender::setInteger(int field, std::int64_t v) {
    if (types_[static_cast<size_t>(field)] == DbType::Single)
        setDouble(field, static_cast<double>(v));
    else
        insert_.bindInteger(field + 1, v);
}

void TableAppender::setTextStatic(int field, std::string_view v) {
    insert_.bindTextStatic(field + 1, v);
}

void TableAppender::update() {
    insert_.run();
    // Reset keeps the bindings: without addNew, the next update repeats the values that were not
    // set again.
    insert_.reset();
}

}  // namespace vel
