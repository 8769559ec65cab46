#pragma once
// The layout of a data file: the base tables every file starts with, and the upgrade that
// brings any older file to the current layout.

#include <string>

namespace qv::store {

class Database;

inline constexpr const char* kDefaultUserName = "默认用户";

// The base tables with their unnamed cascading links, as the oldest files have them.
void createBaseTables(Database& db);

// Runs every upgrade step whose table or column is missing, in order, inside one transaction;
// a failing step leaves the file as it was and throws DbError.
void upgradeSchema(Database& db);

// Makes a new data file at `path` (which must not exist): base tables, the default user and the
// full upgrade, so that it equals an upgraded old file. The file is left open-headed (SQLite).
void createSchemaFile(const std::string& path);

}  // namespace qv::store
