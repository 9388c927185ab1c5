#pragma once
// One fuzz input for SQL texts, which carry user values in their literals:
// the bytes as UTF-8 text are tokenized (joining the tokens must give the
// text back), parsed as a select list and widened by key columns (a
// statement that parsed must still parse, its list holding the column).

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sqlfuzz {

void run(const uint8_t* data, size_t size);
std::vector<QByteArray> seeds();

}  // namespace sqlfuzz
