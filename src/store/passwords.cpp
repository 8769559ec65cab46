/*
 * Hashes passwords into libsodium's Argon2 string format and checks them, falling back to direct
 * comparison for stored values that are plain text. hashPlainPasswords reads userbd, then rewrites
 * every plain value as a hash inside one transaction. Each libsodium call is preceded by
 * ensureSodium.
 */
#include "store/passwords.h"

#include "store/database.h"

#include <sodium.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace qv::store {

namespace {

void ensureSodium()
{
    // The function-local static runs sodium_init once per process, even if the first calls are
    // concurrent; after a failed start, every later call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

bool isPasswordHash(std::string_view stored) { return stored.starts_with("$argon2"); }

std::string hashPassword(std::string_view password)
{
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // crypto_pwhash_str writes a NUL-terminated string, so the std::string built here ends at that
    // terminator.
    return out;
}

bool verifyPassword(std::string_view stored, std::string_view password)
{
    if (!isPasswordHash(stored))
        return stored == password;
    ensureSodium();
    // The verifier needs a NUL-terminated string, and a string_view need not end in one, so it
    // gets a copy.
    std::string s(stored);
    return crypto_pwhash_str_verify(s.c_str(), password.data(), password.size()) == 0;
}

int hashPlainPasswords(Database& db)
{
    // Read first: the rows are rewritten afterwards, never while the query steps.
    std::vector<std::pair<std::int64_t, std::string>> plain;
    {
        Statement st = db.prepare("select rowid, password from userbd");
        while (st.step()) {
            std::string pw = st.getText(1);
            if (!isPasswordHash(pw))
                plain.emplace_back(st.getInt(0), std::move(pw));
        }
    }
    if (plain.empty())
        return 0;
    Transaction tx(db);
    for (auto& [rowid, pw] : plain) {
        db.exec("update userbd set password=? where rowid=?", hashPassword(pw), rowid);
        // The plain copy is zeroed once its hash has been written.
        sodium_memzero(pw.data(), pw.size());
    }
    tx.commit();
    return static_cast<int>(plain.size());
}

}  // namespace qv::store
