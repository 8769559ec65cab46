#pragma once
// A data file with one index page put back from an older copy of itself: every table still
// reads, only the structure check sees that the index no longer matches its table.

#include "store/database.h"
#include "store/datafile.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv::test {

// Makes `path` (which must not exist) with 400 classes whose grade index holds only the first.
inline void makeStaleIndexFile(const std::string& path)
{
    store::createDataFile(path);
    {
        store::DataFile f;
        if (!f.open(path).ok())
            throw std::runtime_error("cannot open " + path);
        f.db().execScript("insert into jibd values(1,'初一'); insert into banbd values(1,'1班',1,0);");
    }
    const std::string old = readFileBytes(path);
    std::int64_t root = 0, pageSize = 0;
    {
        store::DataFile f;
        if (!f.open(path).ok())
            throw std::runtime_error("cannot open " + path);
        auto& db = f.db();
        store::Transaction tx(db);
        for (int i = 2; i <= 400; ++i)
            db.exec("insert into banbd values(?,?,1,0)", i, std::to_string(i) + "班");
        tx.commit();
        root = db.queryInt("select rootpage from sqlite_master where name='ix_banbd_jiid'");
        pageSize = db.queryInt("pragma page_size");
    }
    std::string now = readFileBytes(path);
    const auto at = static_cast<size_t>((root - 1) * pageSize);
    if (root < 2 || at + static_cast<size_t>(pageSize) > old.size())
        throw std::runtime_error("the index page is not in the older copy");
    now.replace(at, static_cast<size_t>(pageSize), old, at, static_cast<size_t>(pageSize));
    writeFileBytes(path, now);
}

}  // namespace qv::test
