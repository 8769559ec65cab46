#pragma once
// Reading and writing the parts of a workbook's zip directly, to check what the writer put
// there and to build damaged files the writer would never make.

#include <zip.h>

#include <map>
#include <string>
#include <vector>

namespace qv::sheets::zipparts {

inline std::string zipPart(const std::string& path, const std::string& part)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    std::string out;
    if (zip_file_t* f = zip_fopen(z, part.c_str(), 0)) {
        char buf[8192];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

inline std::vector<std::string> zipPartNames(const std::string& path)
{
    std::vector<std::string> names;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_discard(z);
    return names;
}

// A zip holding these parts (name -> bytes).
inline bool makeZip(const std::string& path, const std::map<std::string, std::string>& parts)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

}  // namespace qv::sheets::zipparts
