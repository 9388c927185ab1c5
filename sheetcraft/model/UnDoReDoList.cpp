#include "sheetcraft/model/UnDoReDoList.h"

#include "platform/Error.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/Page.h"

#include <algorithm>

namespace sheetcraft {

namespace {

const QString kUnDoTipPlain = QStringLiteral("撤销");
const QString kReDoTipPlain = QStringLiteral("重做");

// Types whose undo and redo are the designer's routines, not the command's.
bool runByDesignerRoutines(int32_t type)
{
    return type == qoURWsObjDeleteForEdit || type == qoURWsObjAddForPaste || type == qoURWsObjAdd;
}

}  // namespace

QString pageKeyOf(IUnDoReDo& oCommand)
{
    const pw::Ref<IUnDoReDoDesigner> ui = oCommand.UI();
    const pw::Ref<Page> page = ui ? ui->UnDoReDoPage() : pw::Ref<Page>();
    return page ? page->GUID() : QString();
}

UnDoReDoList::UnDoReDoList() = default;
UnDoReDoList::~UnDoReDoList() = default;

void UnDoReDoList::Create(const pw::Ref<IUnDoReDoTool>& oToolUnDo, const pw::Ref<IUnDoReDoTool>& oToolReDo)
{
    unDoTool_ = oToolUnDo;
    reDoTool_ = oToolReDo;
}

pw::Ref<IUnDoReDo> UnDoReDoList::Item(int32_t lIndex) const
{
    if (lIndex < 0 || lIndex >= Count()) return {};
    return commands_[size_t(lIndex)];
}

void UnDoReDoList::Add(const pw::Ref<IUnDoReDo>& oUnDoReDo)
{
    if (!oUnDoReDo) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UnDoReDoList.Add"));
    const pw::Ref<IUnDoReDoDesigner> ui = oUnDoReDo->UI();
    const pw::Ref<Page> page = ui ? ui->UnDoReDoPage() : pw::Ref<Page>();
    if (!page) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UnDoReDoList.Add"));
    if (index_ < Count() - 1) commands_.erase(commands_.begin() + (index_ + 1), commands_.end());
    commands_.push_back(oUnDoReDo);
    index_ = Count() - 1;
    page->LetIsChanged(true);
    canUnDo_ = true;
    canReDo_ = false;
    refreshTools(Tips::Added, oUnDoReDo.get());
}

void UnDoReDoList::Clear()
{
    commands_.clear();
    index_ = -1;
    canUnDo_ = canReDo_ = false;
    refreshTools(Tips::Cleared);
}

void UnDoReDoList::RemoveForPage(const QString& sPage)
{
    removeWhere([&sPage](IUnDoReDo& c) { return pageKeyOf(c) == sPage; });
}

void UnDoReDoList::RemoveForDesigner(const IUnDoReDoDesigner* oDesigner)
{
    removeWhere([oDesigner](IUnDoReDo& c) { return c.UI().get() == oDesigner; });
}

void UnDoReDoList::removeWhere(const std::function<bool(IUnDoReDo&)>& belongs)
{
    if (commands_.empty()) return;
    // The anchor is the nearest surviving command at or before the cursor.
    pw::Ref<IUnDoReDo> anchor;
    for (int32_t i = index_; i >= 0; --i) {
        if (!belongs(*commands_[size_t(i)])) {
            anchor = commands_[size_t(i)];
            break;
        }
    }
    std::vector<pw::Ref<IUnDoReDo>> kept;
    for (const pw::Ref<IUnDoReDo>& c : commands_)
        if (!belongs(*c)) kept.push_back(c);
    if (kept.size() == commands_.size()) return;
    // The dropped commands may hold the last references to their designers.
    const std::vector<pw::Ref<IUnDoReDo>> dropped = std::exchange(commands_, std::move(kept));
    index_ = -1;
    if (anchor) index_ = int32_t(std::find(commands_.begin(), commands_.end(), anchor) - commands_.begin());
    if (index_ == -1) {
        canUnDo_ = false;
        canReDo_ = !commands_.empty();
    } else {
        canUnDo_ = true;
        canReDo_ = index_ != Count() - 1;
    }
    refreshTools(Tips::AtCursor);
}

pw::Ref<keelbase::ArrayList> UnDoReDoList::ListIt(const QString& sPage)
{
    auto list = pw::makeRef<keelbase::ArrayList>();
    for (const pw::Ref<IUnDoReDo>& c : commands_)
        if (pageKeyOf(*c) == sPage) list->Add(pw::Variant(pw::Ref<pw::Object>(c)));
    return list;
}

int32_t UnDoReDoList::CountIt(const QString& sPage)
{
    return int32_t(std::count_if(commands_.begin(), commands_.end(),
                                 [&sPage](const pw::Ref<IUnDoReDo>& c) { return pageKeyOf(*c) == sPage; }));
}

void UnDoReDoList::DoIt(bool bUnDo)
{
    if (bUnDo ? index_ == -1 : index_ == Count() - 1) return;
    if (!bUnDo) ++index_;
    const pw::Ref<IUnDoReDo> command = commands_[size_t(index_)];
    const pw::Ref<IUnDoReDoDesigner> ui = command->UI();
    if (!ui) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UnDoReDoList.DoIt"));
    if (const pw::Ref<IUIHost> host = ui->UnDoReDoHost(); host && !host->Selected()) host->LetSelected(true);
    if (command->LeftPos() >= 0) ui->UnDoReDoScrollTo(command->LeftPos(), command->TopPos());
    if (runByDesignerRoutines(command->GetType()))
        ui->UnDoReDoRecordedObjects(command, bUnDo);
    else
        command->DoIt(bUnDo);
    ui->UnDoReDoRedraw();
    if (bUnDo) --index_;
    canUnDo_ = index_ != -1;
    canReDo_ = index_ != Count() - 1;
    refreshTools(Tips::AtCursor);
}

void UnDoReDoList::refreshTools(Tips tips, IUnDoReDo* added)
{
    if (!unDoTool_ || !reDoTool_) return;
    // A tool that fails changes nothing else: each step stands alone.
    const auto quietly = [](auto&& step) {
        try {
            step();
        } catch (const pw::Error&) {
        }
    };
    quietly([&] { unDoTool_->LetEnabled(canUnDo_); });
    quietly([&] { reDoTool_->LetEnabled(canReDo_); });
    switch (tips) {
        case Tips::Added:
            quietly([&] { unDoTool_->LetToolTipText(added->UnDoTip()); });
            quietly([&] { reDoTool_->LetToolTipText(kReDoTipPlain); });
            break;
        case Tips::Cleared:
            quietly([&] { unDoTool_->LetToolTipText(kUnDoTipPlain); });
            quietly([&] { reDoTool_->LetToolTipText(kReDoTipPlain); });
            break;
        case Tips::AtCursor:
            quietly([&] { unDoTool_->LetToolTipText(canUnDo_ ? commands_[size_t(index_)]->UnDoTip() : kUnDoTipPlain); });
            quietly([&] {
                reDoTool_->LetToolTipText(canReDo_ ? commands_[size_t(index_ + 1)]->ReDoTip() : kReDoTipPlain);
            });
            break;
    }
}

}  // namespace sheetcraft
