#pragma once
// ObjectInfo: the record of one object registered with an EventCollection,
// handed to the client by Add, Add2 and Item. The client reads its key,
// object and kind, and sets what the control wants while it has the focus
// (input-method mode, Caps Lock) and a hook run before its GotFocus.

#include "signalry/Api.h"

#include "platform/Object.h"

#include <QString>

#include <functional>

namespace signalry {

// The kind of a registered object. Kinds 0 … 20 are the forms runtime's
// intrinsic controls and the control extender, 21 an ActiveX control, 22
// any other object.
enum qoObjectTypeEnum : int32_t {
    qoObjVBPictureBox = 0,
    qoObjVBLabel = 1,
    qoObjVBTextBox = 2,
    qoObjVBFrame = 3,
    qoObjVBCommandButton = 4,
    qoObjVBCheckBox = 5,
    qoObjVBOptionButton = 6,
    qoObjVBComboBox = 7,
    qoObjVBListBox = 8,
    qoObjVBHScrollBar = 9,
    qoObjVBVScrollBar = 10,
    qoObjVBTimer = 11,
    qoObjVBDriveListBox = 12,
    qoObjVBDirListBox = 13,
    qoObjVBFileListBox = 14,
    qoObjVBShape = 15,
    qoObjVBLine = 16,
    qoObjVBImage = 17,
    qoObjVBData = 18,
    qoObjVBOLE = 19,
    qoObjVBControlExtender = 20,
    qoObjActiveX = 21,
    qoObjOthers = 22,
};

// The input method switched to while the control has the focus.
enum qoIMEModeEnum : int32_t {
    qoIMEAuto = 0,  // left as it is
    qoIMEEn = 1,    // a keyboard layout without an input method
    qoIMEChn = 2,   // the collection's default Chinese input method
};

class SIGNALRY_API ObjectInfo : public virtual pw::Object {
public:
    // Run before the control's GotFocus is raised, with the sender and the
    // event's argument object; either may be replaced, and the event then
    // carries what the hook left there.
    using Hook = std::function<void(pw::Ref<ObjectInfo>& sender, pw::Ref<pw::Object>& args)>;

    ObjectInfo() = default;

    QString Key() const { return key_; }
    pw::Ref<pw::Object> Object() const { return object_; }
    int32_t GetType() const { return kind_; }
    int32_t IMEMode() const { return imeMode_; }
    void LetIMEMode(int32_t value) { imeMode_ = value; }
    bool CapsLock() const { return capsLock_; }
    void LetCapsLock(bool value) { capsLock_ = value; }
    const Hook& GotFocus() const { return gotFocus_; }
    void LetGotFocus(Hook hook) { gotFocus_ = std::move(hook); }

    // Library-internal: filled by the collection as it registers the object.
    void SetRegistration(const QString& key, const pw::Ref<pw::Object>& object)
    {
        key_ = key;
        object_ = object;
    }
    void SetKind(int32_t kind) { kind_ = kind; }

    const pw::MemberTable* memberTable() const override;

private:
    QString key_;
    pw::Ref<pw::Object> object_;
    int32_t kind_ = qoObjVBPictureBox;
    int32_t imeMode_ = qoIMEAuto;
    bool capsLock_ = false;
    Hook gotFocus_;
};

}  // namespace signalry
