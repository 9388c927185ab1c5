#pragma once
// A hyperlink: an action and the Url it leads to.

#include "interfaces/Persistence.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/Url.h"

#include <cstdint>

namespace sheetcraft {

class SHEETCRAFT_API SuperLink : public virtual pw::IStreamPersistence {
public:
    // A new link leads to an empty File Url.
    SuperLink();
    explicit SuperLink(LibraryRegistered);
    ~SuperLink() override;

    int32_t Action() { return action_; }
    void LetAction(int32_t value) { action_ = value; }
    // An empty Url of type 0 when none is held; let and set store the reference.
    pw::Ref<sheetcraft::Url> Url();
    void SetUrl(const pw::Ref<sheetcraft::Url>& value);
    bool Equals(const pw::Ref<SuperLink>& B);
    // Takes r's action and shares its Url.
    void Rebirth(const pw::Ref<SuperLink>& r);
    // Shallow: the same action and the same Url object.
    pw::Ref<SuperLink> Clone(bool bShallow);

    // Library-internal.
    void Init(int32_t lAction, const pw::Ref<sheetcraft::Url>& oUrl);
    bool IsEmpty();

    QString ClassName() override;
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

    const pw::MemberTable* memberTable() const override;

private:
    int32_t action_ = 0;
    pw::Ref<sheetcraft::Url> url_;
    // The new link's File Url is made on first use: the reader replaces it,
    // so a read link never makes one.
    bool fileUrlPending_ = true;
};

}  // namespace sheetcraft
