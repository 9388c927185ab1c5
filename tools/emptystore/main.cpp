// emptystore: makes the empty SQLite item store that the page library
// carries, as a C++ source holding its 2,048 bytes.
//
//   emptystore OUT.cpp        writes the source
//   emptystore --check FILE   exit 0 when FILE is what would be written
//
// The bytes are laid out here by hand, so they are the same whatever SQLite
// the machine has. Two pages of 1,024 bytes:
//
// Page 1, database header (SQLite file format; integers big-endian):
//   OFFSET SIZE VALUE
//        0   16 "SQLite format 3\0"
//       16    2 1024          page size
//       18    1 1             file format write version (rollback journal)
//       19    1 1             file format read version
//       20    1 0             reserved bytes per page
//       21    3 64, 32, 32    payload fractions (fixed by the format)
//       24    4 1             file change counter
//       28    4 2             database size in pages
//       32    8 0             first freelist trunk page, freelist pages
//       40    4 1             schema cookie
//       44    4 1             schema format
//       48    8 0             default cache size, largest root page
//       56    4 1             text encoding UTF-8
//       60   32 0             user version, incremental vacuum, application
//                             id, reserved
//       92    4 1             version-valid-for (equals the change counter)
//       96    4 3040001       SQLite version number that wrote the file
// Page 1, from offset 100: a table leaf page holding one cell, the schema row:
//      100    1 0x0D          table leaf
//      101    2 0             first free block
//      103    2 1             cells
//      105    2 cell offset   start of the cell content area
//      107    1 0             fragmented free bytes
//      108    2 cell offset   cell pointer
//   cell offset = 1024 - cell size; the cell is: payload size (varint),
//   row id 1 (varint), the record ("table", "Pgst", "Pgst", 2, statement).
// Page 2: the table's empty leaf page: 0x0D, 0, 0, 0, 0, 1024 (2 bytes), 0.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPageSize = 1024;

// The statement that makes the item table, 284 bytes.
const char* const kStatement =
    "CREATE TABLE [Pgst](\r\n"
    "[Index] integer\r\n"
    ",[Key] text\r\n"
    ",[Type] integer\r\n"
    ",[Category] text\r\n"
    ",[Memo] text\r\n"
    ",[IsCompressed] bit\r\n"
    ",[Data] blob\r\n"
    ",[TextData] text\r\n"
    ",[FileCreateDate] datetime\r\n"
    ",[FileLastModifiedDate] datetime\r\n"
    ",[FileMemo] text\r\n"
    ",[FileMime] text\r\n"
    ",[FileOriginalPath] text\r\n"
    "   \r\n"
    ")";

using Bytes = std::vector<uint8_t>;

void putBig(Bytes& out, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) out[at + i] = uint8_t(value >> (8 * (size - 1 - i)));
}

// SQLite's variable-length integer, for values below 2^28.
void putVarint(Bytes& out, uint32_t value)
{
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

void putText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// The schema row: type, name, table name, root page, statement.
Bytes schemaRecord()
{
    const char* const texts[] = {"table", "Pgst", "Pgst"};
    Bytes types;
    for (const char* t : texts) putVarint(types, uint32_t(13 + 2 * std::strlen(t)));
    putVarint(types, 1);  // an 8-bit integer
    putVarint(types, uint32_t(13 + 2 * std::strlen(kStatement)));

    Bytes record;
    putVarint(record, uint32_t(types.size() + 1));  // the header size counts itself (1 byte here)
    record.insert(record.end(), types.begin(), types.end());
    for (const char* t : texts) putText(record, t);
    record.push_back(2);
    putText(record, kStatement);
    return record;
}

void putLeafHeader(Bytes& out, size_t at, uint32_t cells, uint32_t contentStart)
{
    out[at] = 0x0D;
    putBig(out, at + 3, cells, 2);
    putBig(out, at + 5, contentStart, 2);
}

Bytes emptyStore()
{
    Bytes file(2 * kPageSize, 0);
    std::memcpy(file.data(), "SQLite format 3", 16);
    putBig(file, 16, kPageSize, 2);
    file[18] = 1;
    file[19] = 1;
    file[21] = 64;
    file[22] = 32;
    file[23] = 32;
    putBig(file, 24, 1, 4);
    putBig(file, 28, 2, 4);
    putBig(file, 40, 1, 4);
    putBig(file, 44, 1, 4);
    putBig(file, 56, 1, 4);
    putBig(file, 92, 1, 4);
    putBig(file, 96, 3040001, 4);

    const Bytes record = schemaRecord();
    Bytes cell;
    putVarint(cell, uint32_t(record.size()));
    putVarint(cell, 1);
    cell.insert(cell.end(), record.begin(), record.end());
    const uint32_t cellAt = kPageSize - uint32_t(cell.size());
    putLeafHeader(file, 100, 1, cellAt);
    putBig(file, 108, cellAt, 2);
    std::memcpy(file.data() + cellAt, cell.data(), cell.size());

    putLeafHeader(file, kPageSize, 0, kPageSize);
    return file;
}

std::string source()
{
    const Bytes bytes = emptyStore();
    std::ostringstream out;
    out << "// Made by tools/emptystore; run it again instead of editing this file.\n"
           "// clang-format off\n"
           "#include \"sheetcraft/model/EmptyDbStore.h\"\n\n"
           "namespace sheetcraft {\n\nnamespace {\n\n"
           "const unsigned char kEmptyStore["
        << bytes.size() << "] = {\n";
    char hex[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        out << (i % 16 == 0 ? "    " : " ") << hex << (i % 16 == 15 ? "\n" : "");
    }
    out << "};\n\n}  // namespace\n\n"
           "QByteArray emptyDbStore()\n{\n"
           "    return QByteArray::fromRawData(reinterpret_cast<const char*>(kEmptyStore), sizeof kEmptyStore);\n"
           "}\n\n}  // namespace sheetcraft\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string text = source();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        const std::string present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (present == text) return 0;
        std::fprintf(stderr, "emptystore: %s differs from what the generator makes\n", argv[2]);
        return 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: emptystore OUT.cpp | emptystore --check FILE\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "emptystore: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
