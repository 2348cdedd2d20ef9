/*
 * Reads names from the dynamic linking tables of a 64-bit ELF file by parsing the file itself,
 * without loading it. A checked reader fetches structures by file offset; on top of it, a
 * section-level reader finds a table by type, reads its entries and follows its link to the string
 * table that holds the names. The two symbol queries share one walk and differ only in their
 * filter; the library query walks the dynamic section in the same way.
 */
#include "tests/plugin/ElfSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kelm::test
{
namespace
{

/** Reads parts of one file by offset; every read is checked against the file's end, so a
    truncated file gives an error, not garbage. */
class FileReader
{
public:
    explicit FileReader (const std::filesystem::path& path) : name (path.string()), stream (path, std::ios::binary)
    {
        if (! stream)
            throw std::runtime_error ("cannot open " + name);
    }

    template <typename T>
    T read (std::uint64_t offset)
    {
        T value {};
        readBytes (offset, &value, sizeof (T));
        return value;
    }

    std::vector<char> readBlock (std::uint64_t offset, std::uint64_t size)
    {
        std::vector<char> bytes (static_cast<std::size_t> (size));
        readBytes (offset, bytes.data(), bytes.size());
        return bytes;
    }

    const std::string name;

private:
    void readBytes (std::uint64_t offset, void* destination, std::size_t size)
    {
        // A failed read leaves the stream in a failed state, in which seekg() fails too. Clearing
        // it first lets a valid read succeed after an earlier one threw.
        stream.clear();
        stream.seekg (static_cast<std::streamoff> (offset));
        stream.read (static_cast<char*> (destination), static_cast<std::streamsize> (size));

        if (! stream)
            throw std::runtime_error (name + " ends before offset " + std::to_string (offset + size));
    }

    std::ifstream stream;
};

// Local symbols, and those with hidden or internal visibility, cannot be bound from another
// module, so they do not count. STB_GNU_UNIQUE is the GNU binding for definitions that must be
// single in the whole process, so it counts beside global and weak.
bool isOffered (const Elf64_Sym& symbol)
{
    const auto binding = ELF64_ST_BIND (symbol.st_info);
    const auto visibility = ELF64_ST_VISIBILITY (symbol.st_other);
    return symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE)
           && (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
}

bool isImported (const Elf64_Sym& symbol)
{
    // Entry 0 of a symbol table is the reserved null symbol, undefined and with name offset 0; the
    // name test keeps it out of the imports.
    return symbol.st_shndx == SHN_UNDEF && symbol.st_name != 0;
}

/** A 64-bit ELF file's section headers, and the strings of its string tables. */
class ElfFile
{
public:
    explicit ElfFile (const std::filesystem::path& path) : file (path), header (file.read<Elf64_Ehdr> (0))
    {
        // The header size must match because sectionHeader() steps through the table in units of
        // Elf64_Shdr.
        if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
            || header.e_shentsize != sizeof (Elf64_Shdr))
            throw std::runtime_error (file.name + " is not a 64-bit ELF file");
    }

    /** The first section of this type; throws when there is none. */
    Elf64_Shdr findSection (std::uint32_t type, const char* what)
    {
        for (std::uint64_t index = 0; index < header.e_shnum; ++index)
            if (const auto section = sectionHeader (index); section.sh_type == type)
                return section;
        throw std::runtime_error (file.name + " has no " + what);
    }

    /** The entries of a table section (symbols, dynamic entries). */
    template <typename Entry>
    std::vector<Entry> entries (const Elf64_Shdr& section)
    {
        std::vector<Entry> result;
        // A remainder smaller than one entry is ignored: with 24-byte symbols, a 50-byte section
        // yields the entries at offsets 0 and 24 and stops at 48.
        for (std::uint64_t offset = 0; offset + sizeof (Entry) <= section.sh_size; offset += sizeof (Entry))
            result.push_back (file.read<Entry> (section.sh_offset + offset));
        return result;
    }

    /** The strings of the string table that a section links to. */
    std::vector<char> linkedStrings (const Elf64_Shdr& section)
    {
        // For symbol tables and dynamic sections, sh_link is the index of the section holding
        // their strings.
        const auto strings = sectionHeader (section.sh_link);
        return file.readBlock (strings.sh_offset, strings.sh_size);
    }

    std::string stringAt (const std::vector<char>& strings, std::uint64_t offset) const
    {
        if (offset >= strings.size())
            throw std::runtime_error (file.name + ": a name lies outside its string table");
        // The length is bounded by the table's end, so a last name without a terminating zero
        // stops there.
        return { strings.data() + offset, ::strnlen (strings.data() + offset, strings.size() - offset) };
    }

private:
    Elf64_Shdr sectionHeader (std::uint64_t index)
    {
        // The index may come from a section's sh_link, that is from the file's contents, so it is
        // checked here for every caller.
        if (index >= header.e_shnum)
            throw std::runtime_error (file.name + ": no section " + std::to_string (index));
        return file.read<Elf64_Shdr> (header.e_shoff + index * sizeof (Elf64_Shdr));
    }

    // Must stay declared before header, whose initialiser reads through it: members are
    // initialised in declaration order.
    FileReader file;
    const Elf64_Ehdr header;
};

// Returns the names in table order, keeping duplicates.
std::vector<std::string> dynamicSymbols (const std::filesystem::path& sharedObject, bool (*wanted) (const Elf64_Sym&))
{
    ElfFile elf (sharedObject);
    const auto symbols = elf.findSection (SHT_DYNSYM, "dynamic symbol table");
    const auto names = elf.linkedStrings (symbols);
    std::vector<std::string> result;
    for (const auto& symbol : elf.entries<Elf64_Sym> (symbols))
        if (wanted (symbol))
            result.push_back (elf.stringAt (names, symbol.st_name));
    return result;
}

} // namespace

std::vector<std::string> exportedSymbols (const std::filesystem::path& sharedObject)
{
    return dynamicSymbols (sharedObject, isOffered);
}

std::vector<std::string> importedSymbols (const std::filesystem::path& sharedObject)
{
    return dynamicSymbols (sharedObject, isImported);
}

std::vector<std::string> neededLibraries (const std::filesystem::path& sharedObject)
{
    ElfFile elf (sharedObject);
    const auto dynamic = elf.findSection (SHT_DYNAMIC, "dynamic section");
    const auto names = elf.linkedStrings (dynamic);
    std::vector<std::string> result;
    for (const auto& entry : elf.entries<Elf64_Dyn> (dynamic))
        if (entry.d_tag == DT_NEEDED)
            result.push_back (elf.stringAt (names, entry.d_un.d_val));
    return result;
}

// A VST3 bundle at out/Name.vst3 gives out/Name.vst3/Contents/x86_64-linux/Name.so; the path is
// only composed, not checked for existence.
std::filesystem::path moduleBinary (const std::filesystem::path& module, bool isVst3)
{
    if (! isVst3)
        return module;

    return module / "Contents" / "x86_64-linux" / (module.stem().string() + ".so");
}

} // namespace kelm::test
