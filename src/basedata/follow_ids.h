#pragma once
// Columns that name a class, subject or teacher without a cascading link follow their object by
// hand when a save renumbers it: rows of deleted objects go, the others take the new number.

#include <map>
#include <string>

namespace qv::store {
class Database;
}

namespace qv::basedata {

// `newNumberOf` maps every kept stored id to its new id; rows with any other positive id go.
// Call inside the save's transaction.
void followIds(store::Database& db, const std::string& table, const std::string& column,
               const std::map<int, int>& newNumberOf);

// The custom-condition tables' class or subject column (BanId, KeId) of PaiOptJie and PaiOptDay.
void followConditionIds(store::Database& db, const std::string& column, const std::map<int, int>& newNumberOf);

}  // namespace qv::basedata
