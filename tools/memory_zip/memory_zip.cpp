/*
 * Builds a zip archive in a libzip buffer source held in memory. The constructor opens an empty
 * archive on that buffer and keeps an extra reference to the buffer. Callers add members through
 * archive(), and finish() closes the archive and reads the buffer's bytes back. After finish()
 * m_archive is null, so the destructor frees only the buffer.
 */
#include "memory_zip.h"

#include "base/error.h"

#include <cerrno>

MemoryZip::MemoryZip()
{
    zip_error_t error;
    zip_error_init(&error);
    m_buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    m_archive = m_buffer != nullptr ? zip_open_from_source(m_buffer, ZIP_TRUNCATE, &error) : nullptr;
    // The text is copied before zip_error_fini releases the error's storage.
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (m_archive == nullptr) {
        if (m_buffer != nullptr)
            zip_source_free(m_buffer);
        throw vantor::Error(EIO, "cannot make an archive in memory: " + reason);
    }
    // The archive's close would free the buffer; its bytes are read from it after the close.
    zip_source_keep(m_buffer);
}

MemoryZip::~MemoryZip()
{
    if (m_archive != nullptr)
        zip_discard(m_archive);
    if (m_buffer != nullptr)
        zip_source_free(m_buffer);
}

std::string MemoryZip::lastError() const
{
    return m_archive != nullptr ? zip_strerror(m_archive) : "the archive is finished";
}

std::string MemoryZip::finish()
{
    // A failed close leaves the archive open, so it is discarded here and the pointer cleared so
    // that the destructor does not discard it a second time.
    if (zip_close(m_archive) != 0) {
        const std::string reason = lastError();
        zip_discard(m_archive);
        m_archive = nullptr;
        throw vantor::Error(EIO, "cannot pack the archive: " + reason);
    }
    m_archive = nullptr;
    std::string bytes;
    if (zip_source_open(m_buffer) == 0) {
        char chunk[65536];
        for (zip_int64_t n; (n = zip_source_read(m_buffer, chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(n));
        zip_source_close(m_buffer);
    }
    if (bytes.empty())
        throw vantor::Error(EIO, "cannot read the packed archive back");
    return bytes;
}
