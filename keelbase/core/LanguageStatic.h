#pragma once
// The thread's caption language: the index of the caption slot to read
// (0 simplified Chinese, 1 traditional Chinese, 2 English, 3 Japanese,
// 4 Korean). Any value is stored as given.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

class KEELBASE_API LanguageStatic : public StaticClass {
public:
    LanguageStatic() : StaticClass(QStringLiteral("Language")) {}

    int32_t Language() const { return language_; }
    void LetLanguage(int32_t v) { language_ = v; }

private:
    int32_t language_ = 0;
};

}  // namespace keelbase
