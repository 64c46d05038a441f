#pragma once
// Zip archives made in memory for tests (the consumer links libzip): patch
// packages, and broken ones a packer would never write.
#include <zip.h>

#include <string>
#include <vector>

namespace testkit {

struct ZipEntry {
    std::string name;
    std::string content;
};

// A zip archive of the entries, deflated, in order.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& e : entries) {
        zip_source_t* src = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        zip_file_add(archive, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    const auto size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace testkit
