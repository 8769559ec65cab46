#pragma once
// Passwords are kept only as salted slow hashes.

#include <string>
#include <string_view>

namespace qv::store {

class Database;

bool isPasswordHash(std::string_view stored);
std::string hashPassword(std::string_view password);
// A stored value that is not a hash is plain text from an older file and compares as such.
bool verifyPassword(std::string_view stored, std::string_view password);
// Turns every plain-text password in userbd into a hash; returns how many were changed.
int hashPlainPasswords(Database& db);

}  // namespace qv::store
