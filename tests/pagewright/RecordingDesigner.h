#pragma once
// A real designer whose bar commands are recorded instead of carried out,
// so that a test sees which call each tool makes. Installed as the
// designer maker for its scope; the plain designer comes back afterwards.

#include "ShellFixture.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/snapshots/MockActiveX.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include <QStringList>

namespace shelltest {

struct DesignerRecord {
    QStringList calls;
    QStringList pages;  // the caption of the page of each call's designer
    // Scripted answers.
    bool applyToolEdit = true;
    std::optional<int32_t> toolFlags, popToolFlags;
};

inline DesignerRecord& designerRecord()
{
    static DesignerRecord record;
    return record;
}

inline QString tf(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

class RecordingDesigner final : public sheetcraft::UI {
public:
    int32_t AdjustCenter(bool v, bool l) override { return rec(QStringLiteral("AdjustCenter(%1, %2)").arg(tf(v), tf(l))); }
    int32_t AdjustCenterSpace(bool v, bool l) override
    {
        return rec(QStringLiteral("AdjustCenterSpace(%1, %2)").arg(tf(v), tf(l)));
    }
    int32_t AdjustSameSizeH(bool l) override { return rec(QStringLiteral("AdjustSameSizeH(%1)").arg(tf(l))); }
    int32_t AdjustSameSizeV(bool l) override { return rec(QStringLiteral("AdjustSameSizeV(%1)").arg(tf(l))); }
    int32_t AdjustSameSizeHV(bool l) override { return rec(QStringLiteral("AdjustSameSizeHV(%1)").arg(tf(l))); }
    bool BringToFront(bool l) override { return rec(QStringLiteral("BringToFront(%1)").arg(tf(l))); }
    bool BringToBack(bool l) override { return rec(QStringLiteral("BringToBack(%1)").arg(tf(l))); }
    bool BringToFront2(const LayerRef& ly, int32_t n, bool l) override
    {
        return rec(QStringLiteral("BringToFront2(%1, %2, %3)").arg(ly ? ly->Name() : "-").arg(n).arg(tf(l)));
    }
    bool BringToBack2(const LayerRef& ly, int32_t n, bool l) override
    {
        return rec(QStringLiteral("BringToBack2(%1, %2, %3)").arg(ly ? ly->Name() : "-").arg(n).arg(tf(l)));
    }
    int32_t AlignToLeft(bool l) override { return rec(QStringLiteral("AlignToLeft(%1)").arg(tf(l))); }
    int32_t AlignToHCenter(bool l) override { return rec(QStringLiteral("AlignToHCenter(%1)").arg(tf(l))); }
    int32_t AlignToRight(bool l) override { return rec(QStringLiteral("AlignToRight(%1)").arg(tf(l))); }
    int32_t AlignToTop(bool l) override { return rec(QStringLiteral("AlignToTop(%1)").arg(tf(l))); }
    int32_t AlignToVCenter(bool l) override { return rec(QStringLiteral("AlignToVCenter(%1)").arg(tf(l))); }
    int32_t AlignToBottom(bool l) override { return rec(QStringLiteral("AlignToBottom(%1)").arg(tf(l))); }
    int32_t AlignToGrid(bool l) override { return rec(QStringLiteral("AlignToGrid(%1)").arg(tf(l))); }
    void Copy() override { rec("Copy"); }
    void Cut() override { rec("Cut"); }
    void Paste() override { rec("Paste"); }
    void Delete() override { rec("Delete"); }
    void SelectAll() override { rec("SelectAll"); }
    void UnDo() override { rec("UnDo"); }
    void ReDo() override { rec("ReDo"); }
    void ReadData() override
    {
        rec("ReadData");
        UI::ReadData();
    }
    LayerRef NewWsObject(int32_t kind) override
    {
        rec(QStringLiteral("NewWsObject(%1)").arg(kind));
        return {};
    }
    // A hosted control shows its ProgID and size.
    LayerRef NewWsObject2(const pw::Ref<sheetcraft::IWSObject>& object) override
    {
        const auto control = pw::refCast<sheetcraft::WsControl>(object);
        if (control)
            rec(QStringLiteral("NewWsObject2(%1 %2x%3)").arg(control->ProgID()).arg(control->Width()).arg(control->Height()));
        else
            rec("NewWsObject2");
        return {};
    }
    void ResolveAggregate() override { rec("ResolveAggregate"); }
    void ResolveCancelAggregate() override { rec("ResolveCancelAggregate"); }
    void ResolveCombinate() override { rec("ResolveCombinate"); }
    void ResolveCancelCombinate() override { rec("ResolveCancelCombinate"); }
    void SetSuperLink2(const LayerRef& ly, int32_t action, const QString& url) override
    {
        rec(QStringLiteral("SetSuperLink2(%1, %2, \"%3\")").arg(ly ? ly->Name() : "-").arg(action).arg(url));
    }
    void SetContent(const LayerRef&, const LayerRef& ly, const pw::Ref<sheetcraft::IWSObject>&,
                    const pw::Variant& newValue, bool brothers) override
    {
        const auto copy = newValue.isObject() ? pw::refCast<sheetcraft::IWSObject>(newValue.toObject()) : nullptr;
        rec(QStringLiteral("SetContent(%1, %2)").arg(ly ? ly->Name() : "-", tf(brothers)));
        lastEdited = copy;
    }
    void ResolveSaveAsComponent(const QString& file, bool templete) override
    {
        rec(QStringLiteral("ResolveSaveAsComponent(%1, %2)").arg(QFileInfo(file).fileName(), tf(templete)));
    }
    void SetSuperLink(const LayerRef& ly, const pw::Ref<sheetcraft::SuperLink>& link) override
    {
        rec(QStringLiteral("SetSuperLink(%1, %2, \"%3\")")
                .arg(ly ? ly->Name() : "-")
                .arg(link ? link->Action() : -1)
                .arg(link && link->Url() ? link->Url()->value() : QString()));
    }
    void SetPageProperty(const QString& caption, const QString& memo, int32_t w, int32_t h, int32_t back) override
    {
        rec(QStringLiteral("SetPageProperty(%1, %2, %3, %4, %5)").arg(caption, memo).arg(w).arg(h).arg(back));
    }
    bool SaveAs(const QString& path, bool overwrite) override
    {
        rec(QStringLiteral("SaveAs(%1, %2)").arg(QFileInfo(path).fileName(), tf(overwrite)));
        return true;
    }
    bool ResolveSetPos(const QString& o, const QString& n, bool x) override
    {
        rec(QStringLiteral("ResolveSetPos(\"%1\", \"%2\", %3)").arg(o, n, tf(x)));
        return designerRecord().applyToolEdit;
    }
    bool ResolveSetWH(const QString& o, const QString& n, bool w) override
    {
        rec(QStringLiteral("ResolveSetWH(\"%1\", \"%2\", %3)").arg(o, n, tf(w)));
        return designerRecord().applyToolEdit;
    }
    void ApplyWsObjectChanges(const LayerRef&, const LayerRef& ly, const pw::Ref<sheetcraft::IWSObject>&,
                              const pw::Ref<sheetcraft::IWSObject>& edited, bool) override
    {
        rec(QStringLiteral("ApplyWsObjectChanges(%1)").arg(ly ? ly->Name() : "-"));
        lastEdited = edited;
    }
    void Preplay(const QString& key) override { rec(QStringLiteral("Preplay(%1)").arg(key)); }
    int32_t ToolFlags() override { return designerRecord().toolFlags.value_or(UI::ToolFlags()); }
    int32_t PopToolFlags() override { return designerRecord().popToolFlags.value_or(UI::PopToolFlags()); }

    static inline pw::Ref<sheetcraft::IWSObject> lastEdited;

private:
    int32_t rec(const QString& call)
    {
        designerRecord().calls << call;
        const pw::Ref<sheetcraft::Page> page = Page();
        designerRecord().pages << (page ? page->Caption() : QString());
        return 1;
    }
};

inline pw::Ref<sheetcraft::IDesigner> makeRecordingDesigner(const pw::Ref<sheetcraft::IUIHost>& host,
                                                           const pw::Ref<sheetcraft::UnDoReDoList>& list)
{
    auto ui = pw::makeRef<RecordingDesigner>();
    ui->Init(host, list);
    return ui;
}

inline pw::Ref<sheetcraft::IDesigner> makePlainDesigner(const pw::Ref<sheetcraft::IUIHost>& host,
                                                       const pw::Ref<sheetcraft::UnDoReDoList>& list)
{
    auto ui = pw::makeRef<sheetcraft::UI>();
    ui->Init(host, list);
    return ui;
}

// The shell with recording designers in every page window it opens.
struct RecordingShell : ShellFixture {
    RecordingShell()
    {
        designerRecord() = {};
        sheetcraft::setDesignerMaker(&makeRecordingDesigner);
    }
    ~RecordingShell()
    {
        window.reset();
        sheetcraft::setDesignerMaker(&makePlainDesigner);
        RecordingDesigner::lastEdited = nullptr;
    }
    QStringList take() { return std::exchange(designerRecord().calls, {}); }
};

}  // namespace shelltest
