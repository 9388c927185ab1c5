#pragma once
// Forms of the control layer for the form-binding tests, and a control that
// declares a type name the layer does not build (a masked edit box, a
// "UCSelect" picker): a plain widget with a Text, a Value and a DataSource.

#include "WidgetApp.h"

#include "platform/Binding.h"
#include "platform/controls/Form.h"
#include "platform/controls/Kinds.h"

#include <QComboBox>
#include <QLineEdit>

namespace testsupport {

class DeclaredControl : public pw::controls::WindowedControl {
public:
    DeclaredControl(QString typeName, QWidget* parent, const QString& name)
        : WindowedControl(pw::controls::ControlKind::ActiveX, new QWidget(parent), name), type_(std::move(typeName))
    {
    }
    QString TypeName() const override { return type_; }
    pw::Variant text, value, dataSource;

    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        using T = DeclaredControl;
        using W = pw::controls::WindowedControl;
        auto field = [](pw::Variant T::*slot) {
            return std::pair{pw::MemberCall([slot](pw::Object& self, pw::Args&) { return dynamic_cast<T&>(self).*slot; }),
                             pw::MemberCall([slot](pw::Object& self, pw::Args& args) {
                                 dynamic_cast<T&>(self).*slot = args.back();
                                 return pw::Variant();
                             })};
        };
        static const pw::MemberTable& table = pw::permanentTable([&] {
            pw::MemberTable t;
            t.get("Name", member<T>(&W::Name))
                .get("TypeName", member<T>(&W::TypeName))
                .get("Parent", member<T>(&W::Parent))
                .get("hWnd", member<T>(&W::hWnd))
                .get("Enabled", member<T>(&W::Enabled))
                .let("Enabled", member<T>(&W::LetEnabled))
                .get("Visible", member<T>(&W::Visible))
                .let("Visible", member<T>(&W::LetVisible))
                .get("BackColor", member<T>(&W::BackColor))
                .let("BackColor", member<T>(&W::LetBackColor))
                .get("ForeColor", member<T>(&W::ForeColor))
                .let("ForeColor", member<T>(&W::LetForeColor));
            for (auto [name, slot] : {std::pair{"Text", &T::text}, std::pair{"Value", &T::value},
                                      std::pair{"DataSource", &T::dataSource}}) {
                auto [get, let] = field(slot);
                t.get(name, get).let(name, let).set(name, let);
            }
            return t;
        }());
        return &table;
    }

private:
    QString type_;
};

// A form of the control layer with a way to add declared controls.
struct BindingForm {
    ScopedWidgetApp app;
    pw::Ref<pw::controls::Form> form = pw::makeRef<pw::controls::Form>(QStringLiteral("frmTest"));

    template <class Kind = pw::controls::IControl>
    pw::Ref<Kind> add(const char* progId, const QString& name)
    {
        return pw::refCast<Kind>(form->Add(QString::fromUtf8(progId), name));
    }
    pw::Ref<DeclaredControl> declare(const char* typeName, const QString& name)
    {
        auto c = pw::makeRef<DeclaredControl>(QString::fromUtf8(typeName), form->widget(), name);
        form->keep(c);
        return c;
    }
};

}  // namespace testsupport
