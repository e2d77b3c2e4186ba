// A zip archive written into memory: members are added to archive() with libzip's own calls, and
// finish() closes the archive and returns its bytes, for the caller to write where it belongs.
#pragma once

#include <zip.h>

#include <string>

class MemoryZip {
public:
    // Throws vantor::Error when libzip cannot make the archive.
    MemoryZip();
    // Discards an archive that was not finished.
    ~MemoryZip();
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    zip_t* archive() const { return m_archive; }
    // libzip's text for the archive's last error.
    std::string lastError() const;
    // Writes the central directory and returns the whole archive. Throws vantor::Error when the
    // archive cannot be closed or read back; the archive is gone either way.
    std::string finish();

private:
    zip_source_t* m_buffer = nullptr;
    zip_t* m_archive = nullptr;
};
