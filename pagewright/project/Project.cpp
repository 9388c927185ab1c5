// The project record and its persisted form.

#include "pagewright/project/Project.h"

#include "keelbase/serial/PropBag2.h"
#include "platform/Error.h"

#include <QStringList>

namespace pagewright::project {

namespace {

const QString kProjectSource = QStringLiteral("Pagewright.Project");
constexpr int kFields = 6;

void refuseBar(const QString& value)
{
    if (value.contains(u'|'))
        pw::raise(pw::err::kInvalidCall, kProjectSource, QStringLiteral("项目记录的文本不能包含“|”"));
}

}  // namespace

void Project::LetGUID(const QString& value)
{
    refuseBar(value);
    state_.GUID = value;
}

void Project::LetName(const QString& value)
{
    refuseBar(value);
    state_.Name = value;
}

void Project::LetCreateDate(const QString& value)
{
    refuseBar(value);
    state_.CreateDate = value;
}

void Project::fInit(const QString& sGUID, const QString& sName, const QString& sCreateDate, int32_t lWidth,
                    int32_t lHeight, int32_t lBackColor)
{
    refuseBar(sGUID);
    refuseBar(sName);
    refuseBar(sCreateDate);
    state_ = ProjectState{sGUID, sName, sCreateDate, lWidth, lHeight, lBackColor};
}

void Project::Rebirth(const pw::Ref<Project>& r)
{
    if (r) r->GetState(state_);
}

pw::Ref<Project> Project::Clone(bool bShallow)
{
    auto copy = pw::makeRef<Project>();
    if (bShallow) {
        copy->SetState(state_);
        return copy;
    }
    // Through the persisted form, written and read back as bytes; no look-up
    // of the class by its stored name is needed.
    pw::Ref<pw::IProperties> written = pw::makeRef<keelbase::PropBag2>();
    WriteProperties(written);
    auto read = pw::makeRef<keelbase::PropBag2>();
    read->LetContents(pw::refCast<keelbase::PropBag2>(written)->Contents());
    pw::Ref<pw::IProperties> bag = read;
    copy->ReadProperties(bag);
    return copy;
}

QString Project::ClassName() { return QStringLiteral("Sheetcraft.Project"); }

void Project::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("0"),
                      pw::Variant(QStringList{state_.GUID, state_.Name, state_.CreateDate,
                                              QString::number(state_.Width), QString::number(state_.Height),
                                              QString::number(state_.BackColor)}
                                      .join(u'|')));
}

void Project::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    const pw::Variant stored = op->ReadProperty(QStringLiteral("0"), pw::Variant(QString()));
    if (stored.isMissing() || stored.isEmpty() || stored.isNull()) return;
    const QString value = stored.toString();
    if (value.isEmpty()) return;
    const QStringList parts = value.split(u'|');
    if (parts.size() < kFields)
        pw::raise(pw::err::kSubscriptOutOfRange, kProjectSource, pw::standardErrorText(pw::err::kSubscriptOutOfRange));
    // Every part is checked before any is taken.
    ProjectState read{parts[0], parts[1], parts[2]};
    int32_t* numbers[] = {&read.Width, &read.Height, &read.BackColor};
    for (int i = 0; i < 3; ++i) *numbers[i] = pw::Variant(parts[3 + i]).toLong();
    state_ = read;
}

}  // namespace pagewright::project
