#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <cstdint>
#include <optional>

// A Portable Executable module that is only read for its resources: the bytes
// are parsed, nothing is loaded or run. Only what a language file needs is
// offered: RCDATA resources found by name.
//
// Every offset in the file is checked against the file and its section before
// it is followed. A resource whose directory entries, name or data lie outside
// counts as absent. The directory is walked a fixed three levels deep (type,
// name, language), so a subdirectory that points back at its parent cannot make
// a lookup loop.
class PeModule final {
public:
    // Nothing when the bytes are not a PE module (no "MZ"/"PE" headers, or an
    // optional header of an unknown kind). A module without a resource
    // directory is a module with no resources.
    static std::optional<PeModule> read(QByteArray bytes);

    // The data of the RCDATA resource with this name. Names are stored upper
    // case in the file, so the name is upper-cased before the lookup. With
    // several languages under one name the first one in the directory is taken.
    //
    // There is deliberately no listing of all resources: names and data may be
    // shared by any number of directory entries, so copying each one out could
    // turn a small hostile file into gigabytes.
    std::optional<QByteArray> findRcData(QStringView name) const;

private:
    struct Section {
        std::uint32_t virtualAddress = 0;
        std::uint32_t rawOffset = 0;
        std::uint32_t rawSize = 0;  // clamped to the file
    };

    explicit PeModule(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    std::optional<std::int64_t> fileOffset(std::uint64_t rva, std::uint64_t length) const;
    std::optional<std::int64_t> resourceOffset(std::uint64_t offset, std::uint64_t length) const;
    std::optional<std::uint32_t> findRcDataDirectory() const;
    bool nameEquals(std::uint32_t nameField, QStringView wanted) const;
    std::optional<QByteArray> firstLanguageData(std::uint32_t nameDirectory) const;

    template <typename Visit>
    void forEachEntry(std::uint32_t directory, Visit visit) const;

    QByteArray m_bytes;
    QList<Section> m_sections;
    std::uint32_t m_resourceRva = 0;  // 0: no resource directory
    std::optional<std::uint32_t> m_rcDataDirectory;
};
