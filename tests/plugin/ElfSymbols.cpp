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
    explicit FileReader (const std::filesystem::path& path)
        : name (path.string()), stream (path, std::ios::binary)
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
        stream.clear();
        stream.seekg (static_cast<std::streamoff> (offset));
        stream.read (static_cast<char*> (destination), static_cast<std::streamsize> (size));

        if (! stream)
            throw std::runtime_error (name + " ends before offset " + std::to_string (offset + size));
    }

    std::ifstream stream;
};

bool isOffered (const Elf64_Sym& symbol)
{
    const auto binding = ELF64_ST_BIND (symbol.st_info);
    const auto visibility = ELF64_ST_VISIBILITY (symbol.st_other);
    return symbol.st_shndx != SHN_UNDEF
        && (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE)
        && (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
}

} // namespace

std::vector<std::string> exportedSymbols (const std::filesystem::path& sharedObject)
{
    FileReader file (sharedObject);
    const auto header = file.read<Elf64_Ehdr> (0);

    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof (Elf64_Shdr))
        throw std::runtime_error (file.name + " is not a 64-bit ELF file");

    const auto sectionHeader = [&] (std::uint64_t index)
    {
        if (index >= header.e_shnum)
            throw std::runtime_error (file.name + ": no section " + std::to_string (index));
        return file.read<Elf64_Shdr> (header.e_shoff + index * sizeof (Elf64_Shdr));
    };

    for (std::uint64_t index = 0; index < header.e_shnum; ++index)
    {
        const auto symbols = sectionHeader (index);

        if (symbols.sh_type != SHT_DYNSYM)
            continue;

        const auto strings = sectionHeader (symbols.sh_link);
        const auto names = file.readBlock (strings.sh_offset, strings.sh_size);
        std::vector<std::string> result;

        for (std::uint64_t offset = 0; offset + sizeof (Elf64_Sym) <= symbols.sh_size; offset += sizeof (Elf64_Sym))
        {
            const auto symbol = file.read<Elf64_Sym> (symbols.sh_offset + offset);

            if (! isOffered (symbol))
                continue;

            if (symbol.st_name >= names.size())
                throw std::runtime_error (file.name + ": a symbol name lies outside its string table");

            result.emplace_back (names.data() + symbol.st_name, ::strnlen (names.data() + symbol.st_name, names.size() - symbol.st_name));
        }

        return result;
    }

    throw std::runtime_error (file.name + " has no dynamic symbol table");
}

std::filesystem::path moduleBinary (const std::filesystem::path& module, bool isVst3)
{
    if (! isVst3)
        return module;

    return module / "Contents" / "x86_64-linux" / (module.stem().string() + ".so");
}

} // namespace kelm::test
