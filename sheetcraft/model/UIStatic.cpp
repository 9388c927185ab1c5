#include "sheetcraft/model/UIStatic.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UnDoReDoList.h"

namespace sheetcraft {

UIStatic::UIStatic()
    : dataProvider_(pw::makeRef<sheetcraft::DataProvider>()), unDoReDoList_(pw::makeRef<sheetcraft::UnDoReDoList>()),
      clipBoard_(pw::makeRef<sheetcraft::Clipboard>())
{
}

UIStatic::~UIStatic() = default;

pw::Ref<UIStatic> uiStatic()
{
    static const pw::Ref<UIStatic> instance = pw::makeRef<UIStatic>();
    return instance;
}

}  // namespace sheetcraft
