#pragma once
// The project record: a project's identity, name, creation date, page size
// and background colour, persisted as one property "0" that joins the six
// fields with "|" (the numbers as decimal text):
//
//   GUID|Name|CreateDate|Width|Height|BackColor
//
// The stored class name is "Sheetcraft.Project". Since the fields are not
// escaped, no text field may hold "|": the setters refuse one (error 5).

#include "interfaces/Persistence.h"

#include <QString>

#include <cstdint>

namespace pagewright::project {

struct ProjectState {
    QString GUID;
    QString Name;
    QString CreateDate;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BackColor = 0;

    friend bool operator==(const ProjectState&, const ProjectState&) = default;
};

class Project : public virtual pw::IStreamPersistence {
public:
    QString GUID() const { return state_.GUID; }
    void LetGUID(const QString& value);
    QString Name() const { return state_.Name; }
    void LetName(const QString& value);
    QString CreateDate() const { return state_.CreateDate; }
    void LetCreateDate(const QString& value);
    int32_t Width() const { return state_.Width; }
    void LetWidth(int32_t value) { state_.Width = value; }
    int32_t Height() const { return state_.Height; }
    void LetHeight(int32_t value) { state_.Height = value; }
    int32_t BackColor() const { return state_.BackColor; }
    void LetBackColor(int32_t value) { state_.BackColor = value; }

    // Takes r's whole state; Nothing changes nothing.
    void Rebirth(const pw::Ref<Project>& r);
    // Shallow: a new record with this state. Deep: a new record read from
    // this one's persisted form.
    pw::Ref<Project> Clone(bool bShallow);

    QString ClassName() override;
    // Takes the six fields only when all of them read: fewer than six parts
    // raise 9, a part that is not a number raises 13, and the record is then
    // unchanged; an empty or missing property changes nothing.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

    // Inside the program: all six fields at once (a text holding "|" raises
    // 5 and changes nothing), and the state record out and in.
    void fInit(const QString& sGUID, const QString& sName, const QString& sCreateDate, int32_t lWidth,
               int32_t lHeight, int32_t lBackColor);
    void GetState(ProjectState& state) const { state = state_; }
    void SetState(const ProjectState& state) { state_ = state; }

private:
    ProjectState state_;
};

}  // namespace pagewright::project
