// The form source the designer writes for a page's named objects, and the
// forms it loads and unloads.

#include "DesignerEdit.h"
#include "platform/Dispatch.h"
#include "platform/SystemClipboard.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Enums.h"

#include <QTemporaryDir>

#include <vector>

using namespace designertest;

namespace {

// One object the written source should declare: its name, the type after "As", and the kind
// constant handed to FindWsObjectByName. A test builds a page, loads it into the designer and
// reads the source back through the clipboard with output(); expectedFormSource() builds the same
// text from a list of these items, in page order, and the two are compared whole. The later tests
// load form objects into the designer and follow their Load and Unload calls, first directly and
// then through dispatch by name.
struct FormItem {
    QString name, typeName, kindName;
};

// The expected text, rule by rule, every line ending in CR LF.
QString expectedFormSource(const std::vector<FormItem>& items)
{
    // One list entry is one line of the source, so a rule streamed after another string stands on
    // its own line; the line ends come from the join at the end.
    QStringList l;
    const QString rule = QStringLiteral("'-----------------------------------------------------------");
    // Fills a name with spaces to 85 columns: "Logo" gets 81 of them. A name of 85 characters or
    // more comes back whole, not cut.
    const auto pad = [](const QString& s) { return s.size() >= 85 ? s : s + QString(85 - s.size(), u' '); };
    l << "Option Explicit"
      << "Implements IUIForm"
      << "Private WithEvents zUI              As Sheetwork.UI"
      << "Private WithEvents zEvents          As Signalry.EventCollection"
      << " " << rule << QStringLiteral("  '声明Controls结构") << "  Private Type qomControlsType";
    // The items are walked again for each block, in the same order. With no items the blocks stay
    // in place but empty, which is the bare frame expected for an empty page.
    for (const FormItem& i : items) l << "    " + pad(i.name) + "  As " + i.typeName;
    l << "  End Type"
      << ""
      << "" << rule << QStringLiteral("  '声明ControlNames结构") << "  Private Type qomControlNamesType";
    for (const FormItem& i : items) l << "    " + pad(i.name) + "  As String";
    l << "  End Type"
      << "  Private " + pad("This") + " As qomControlsType"
      << "  Private " + pad("This2") + " As qomControlNamesType"
      << ""
      << "Private Property Get IUIForm_Name() As String"
      << "  IUIForm_Name = \"\""
      << "End Property"
      << ""
      << "Private Sub IUIForm_Load(ByVal oUI As Sheetwork.UI)"
      << "   Dim sFile           As String"
      << "   "
      << "   Set zUI = oUI"
      << "   sFile = \"YourFile\""
      << "   Call oUI.Navigate(sFile, qoView)" << rule << QStringLiteral("  '获得ControlNames");
    for (const FormItem& i : items) l << "    This2." + i.name + "  = \"" + i.name + "\"";
    l << ""
      << "End Sub"
      << ""
      << "Private Sub IUIForm_Unload()"
      << "  Set zUI = Nothing"
      << "  Set zEvents = Nothing"
      << "End Sub"
      << ""
      << "Private Sub zUI_NavigateComplete(ByVal oPage As Sheetwork.Page)" << rule << QStringLiteral("  '获得控件对象");
    // The kind constant goes into the look-up because names may repeat: a picture and a text can
    // share one, and the kind picks the right object.
    for (const FormItem& i : items)
        l << "    Set This." + i.name + "  = zUI.FindWsObjectByName(zUI.WorkSpace.Layer,\"" + i.name + "\"," +
                 i.kindName + ")";
    l << "    Set zEvents = zUI.EventCollection"
      << "End Sub"
      << "";
    // Five lines per item: a marker comment, the three lines of the property, and a line holding a
    // single space.
    for (const FormItem& i : items)
        l << "'//" + i.name << "Public Property Get " + i.name + "() As " + i.typeName
          << "  Set " + i.name + " = This." + i.name << "End Property"
          << " ";
    // The join puts CR LF between lines, so the last one is added by hand. With items the text
    // ends in "End Property", CR LF, a space, CR LF; without them it ends in "End Sub" and an
    // empty line.
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// These helpers pair a type name with its kind constant. Players have no helper, since their one
// type name goes with a different constant for each kind.
FormItem textItem(const QString& name) { return {name, "Text", "qoIWSText"}; }
FormItem pictureItem(const QString& name) { return {name, "Picture", "qoIWSPicture"}; }
FormItem buttonItem(const QString& name) { return {name, "Button", "qoIWSButton"}; }

struct FormSource : DesignerEdit {
    QString output()
    {
        // Emptied first, so that text left by an earlier call can't pass for this one; if nothing
        // is written, the comparison meets "<nothing>" instead.
        pw::clipboard::Empty();
        ui->OutputControlsInfo();
        return pw::clipboard::GetText(pw::clipboard::kFormatText).value_or(QStringLiteral("<nothing>"));
    }
};

}  // namespace

TEST_F(FormSource, ThePagesNamedObjectsGiveTheTextByteForByte)
{
    auto p = emptyPage("P");
    p->Children()->Add(pictureObject("Logo"));
    p->Children()->Add(textObject("lblCity", 10, 100));
    load(p);
    const QString text = output();
    EXPECT_EQ(text, expectedFormSource({pictureItem("Logo"), textItem("lblCity")}));
    // Some lines are also checked as literals, so that a mistake in expectedFormSource() itself
    // would show up.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // 85 columns less the four characters of "Logo", and of "This" as well.
    const QString spaces81(81, u' ');
    for (const QString& want : {
             QStringLiteral("Private WithEvents zUI              As Sheetwork.UI"),
             QStringLiteral("    Logo") + spaces81 + QStringLiteral("  As Picture"),
             QStringLiteral("  Private This") + spaces81 + QStringLiteral(" As qomControlsType"),
             QStringLiteral("    This2.Logo  = \"Logo\""),
             QStringLiteral("    Set This.Logo  = zUI.FindWsObjectByName(zUI.WorkSpace.Layer,\"Logo\",qoIWSPicture)"),
         })
        EXPECT_TRUE(lines.contains(want)) << want.toStdString();
    const qsizetype at = lines.indexOf(QStringLiteral("'//Logo"));
    // indexOf gives -1 when the marker is missing; the test stops here rather than slicing from a
    // bad position.
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at, 5), QStringList({"'//Logo", "Public Property Get Logo() As Picture",
                                             "  Set Logo = This.Logo", "End Property", " "}));
    EXPECT_TRUE(text.endsWith(QStringLiteral("End Property\r\n \r\n")));
}

TEST_F(FormSource, CollectsNamedTextsPicturesAndButtonsWalkingIntoOtherKinds)
{
    const QString long90(90, u'n');
    struct Case {
        const char* what;
        // A function rather than a page, so each page is built when its turn comes, just before it
        // is loaded.
        std::function<pw::Ref<Page>()> page;
        std::vector<FormItem> want;
    };
    // Makes a player of the given kind with an empty source string; the kind alone decides whether
    // it is collected.
    const auto player = [](int32_t kind, const QString& name, int32_t top) {
        auto o = modCreator::NewWsPlayer(40, 40);
        o->Init(kind, QString());
        return placed(o, name, 10, top, 40, 40);
    };
    const Case cases[] = {
        {"an empty page gives the whole frame", [] { return emptyPage("P"); }, {}},
        {"named GIF and Flash players are collected; a video in a group is walked past",
         [player] {
             // The group is walked after the two players, so "Beside" comes last. "Clip" is left
             // out without ending the walk of the group it sits in.
             auto p = emptyPage("P");
             p->Children()->Add(player(qoIWSPGif, "Anim", 10));
             p->Children()->Add(player(qoIWSPFlash, "Movie", 60));
             auto g = groupObject("G", 200, 10);
             g->Children()->Add(player(qoIWSPVideo, "Clip", 0));
             g->Children()->Add(textObject("Beside", 0, 50));
             p->Children()->Add(g);
             return p;
         },
         {{"Anim", "WsPlayer", "qoIWSPGif"}, {"Movie", "WsPlayer", "qoIWSPFlash"}, textItem("Beside")}},
        {"a group is walked, a button is not",
         [] {
             // The group gives its child but no entry of its own, while the button gives an entry
             // of its own but none for the picture inside it. The hot area gives none.
             auto p = emptyPage("P");
             auto g = groupObject("G");
             g->Children()->Add(textObject("inGroup"));
             p->Children()->Add(g);
             auto b = buttonObject("Btn", 300, 10);
             b->Children()->Add(pictureObject("inButton", 0, 0, 20, 20));
             p->Children()->Add(b);
             p->Children()->Add(hotAreaObject("Hot", 10, 300));
             return p;
         },
         {textItem("inGroup"), buttonItem("Btn")}},
        {"an unnamed text is left out",
         [] {
             auto p = emptyPage("P");
             // Created with a name and then stripped of it, since the case needs a text whose name
             // is empty.
             auto t = textObject("T");
             t->LetName({});
             p->Children()->Add(t);
             p->Children()->Add(textObject("Named", 10, 100));
             return p;
         },
         {textItem("Named")}},
        {"a name of 85 characters or more is written whole",
         [long90] {
             // 90 characters lies past the padding width and 85 exactly on it; neither gets a
             // space of padding.
             auto p = emptyPage("P");
             p->Children()->Add(textObject(long90));
             p->Children()->Add(textObject(QString(85, u'm'), 10, 100));
             return p;
         },
         {textItem(long90), textItem(QString(85, u'm'))}},
    };
    for (const Case& c : cases) {
        load(c.page());
        EXPECT_EQ(output(), expectedFormSource(c.want)) << c.what;
    }
    // The last case's page is still loaded, so its source can be written again. Only the two fixed
    // spaces before "As" follow the 85-character name.
    EXPECT_TRUE(output().contains("    " + QString(85, u'm') + "  As Text\r\n"));
}

TEST_F(FormSource, NamesThatAreNoIdentifiersAreLeftOut)
{
    struct Case {
        QString name;
        bool kept;
    };
    // A name goes unescaped into declarations and quoted strings, where a quote or line break
    // would end the literal and let the rest be read as code. Kept names start with a letter,
    // Chinese ones included, go on with letters, digits or underscores, and have at most 255
    // characters: 255 is kept, 256 is dropped.
    const Case cases[] = {
        {QStringLiteral("x\")\r\nShell \"rm -rf ~\"\r\n'"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("line\nbreak"), false},
        {QStringLiteral("with space"), false},
        {QStringLiteral("9lives"), false},
        {QStringLiteral("_under"), false},
        {QStringLiteral("dot.ted"), false},
        {QStringLiteral("tab\t"), false},
        {QString(256, u'a'), false},
        {QString(255, u'a'), true},
        {QStringLiteral("lbl_City2"), true},
        {QStringLiteral("城市标签"), true},
        {QStringLiteral("标签_1"), true},
    };
    auto p = emptyPage("P");
    p->Children()->Add(pictureObject("Logo"));
    // The picture is expected whatever happens to the texts, so dropping a bad name must not cost
    // its neighbours their place.
    std::vector<FormItem> want{pictureItem("Logo")};
    int32_t top = 50;
    for (const Case& c : cases) {
        // Each text is made under a plain temporary name and then renamed to the one under test.
        // Tops run from 50 to 170 in steps of 10.
        auto t = textObject(QStringLiteral("t%1").arg(top), 10, top);
        t->LetName(c.name);
        p->Children()->Add(t);
        if (c.kept) want.push_back(textItem(c.name));
        top += 10;
    }
    load(p);
    EXPECT_EQ(output(), expectedFormSource(want));
}

namespace {

// A form that writes what it hears into a shared log.
class LoggingForm : public IUIForm {
public:
    // The log is held by reference and must outlive the form. onUnload may be left empty.
    LoggingForm(QString name, QStringList& log, std::function<void()> onUnload = {})
        : name_(std::move(name)), log_(log), onUnload_(std::move(onUnload))
    {
    }
    QString Name() override { return name_; }
    void Load(const pw::Ref<UI>& oUI) override { log_ << name_ + ".Load" + (oUI ? "(ui)" : "()"); }
    void Unload() override
    {
        // Logged before the callback runs, so the entry is there even while the callback looks at
        // the designer.
        log_ << name_ + ".Unload";
        if (onUnload_) onUnload_();
    }

private:
    QString name_;
    QStringList& log_;
    std::function<void()> onUnload_;
};

// Overrides nothing, so it runs on the interface's own defaults: an empty name, and Load and
// Unload that can be called without harm.
class SilentForm : public IUIForm {};

}  // namespace

TEST_F(DesignerEdit, FormsLoadAndUnloadOneAtATime)
{
    load();
    QStringList log;
    auto first = pw::makeRef<LoggingForm>("F1", log);
    auto second = pw::makeRef<LoggingForm>("F2", log);
    ui->LoadUIForm(first);
    // Loading a second form unloads the first before the second one's Load runs, as the order of
    // the log shows.
    ui->LoadUIForm(second);
    EXPECT_EQ(log, QStringList({"F1.Load(ui)", "F1.Unload", "F2.Load(ui)"}));
    ui->UnloadUIForm();
    // With no form loaded this does nothing; the log gains one "F2.Unload", not two.
    ui->UnloadUIForm();
    EXPECT_EQ(log, QStringList({"F1.Load(ui)", "F1.Unload", "F2.Load(ui)", "F2.Unload"}));

    auto silent = pw::makeRef<SilentForm>();
    EXPECT_TRUE(silent->Name().isEmpty());
    ui->LoadUIForm(silent);
    ui->UnloadUIForm();
}

TEST_F(DesignerEdit, TheDesignerNeverKeepsAFormAlive)
{
    load();
    QStringList log;
    auto form = pw::makeRef<LoggingForm>("F", log);
    // Watches the form without owning it. Once the test drops its own reference, a failed lock
    // shows that the designer held none.
    const pw::WeakRef<LoggingForm> weak(form);
    ui->LoadUIForm(form);
    form = {};
    EXPECT_FALSE(weak.lock());
    ui->UnloadUIForm();  // the form is gone: no Unload
    EXPECT_EQ(log, QStringList({"F.Load(ui)"}));
}

// A form that already carries a dispatch hook of its own gets no hooked
// wrapper; it is loaded and unloaded all the same, and not kept alive.
TEST_F(DesignerEdit, AFormWithAnotherHookIsUnloaded)
{
    // Passes both calls straight on to the object's own members, so it changes no behaviour and
    // merely occupies the form's hook.
    struct Plain : pw::DispatchHook {
        int32_t idOfName(pw::Object& t, const QString& n, int32_t& id) override
        {
            return pw::dispatch::idOfOwnName(t, n, id);
        }
        int32_t call(pw::Object& t, int32_t id, int k, pw::Args& a, pw::Variant* r) override
        {
            return pw::dispatch::callOwn(t, id, k, a, r);
        }
    };
    load();
    QStringList log;
    // The hook goes on before the form reaches the designer, which therefore finds it already
    // taken.
    auto hooked = [&](const char* name) {
        auto form = pw::makeRef<LoggingForm>(name, log);
        EXPECT_TRUE(pw::dispatch::installHook(*form, std::make_shared<Plain>()));
        return form;
    };
    // The test keeps this reference, so the form is still there to hear its Unload.
    auto first = hooked("F");
    ui->LoadUIForm(first);
    ui->UnloadUIForm();
    EXPECT_EQ(log, QStringList({"F.Load(ui)", "F.Unload"}));

    auto dropped = hooked("G");
    const pw::WeakRef<LoggingForm> weak(dropped);
    ui->LoadUIForm(dropped);
    dropped = {};
    EXPECT_FALSE(weak.lock()) << "the designer keeps no form alive";
    // The form is already gone, so the log gets no "G.Unload".
    ui->UnloadUIForm();

    auto last = hooked("H");
    ui->LoadUIForm(last);
    ui->Destroy();
    EXPECT_EQ(log, QStringList({"F.Load(ui)", "F.Unload", "G.Load(ui)", "H.Load(ui)", "H.Unload"}));
}

TEST_F(DesignerEdit, DestroyUnloadsTheFormBeforeAnythingElse)
{
    load();
    select({"A"});
    // Leaves a command in the undo list, so that the form can tell whether Destroy has cleared it
    // yet.
    ui->Delete();
    ASSERT_GT(list->Count(), 0);
    QStringList log;
    // -1 marks a callback that never ran, or a layer already gone, and fails the checks below.
    int32_t layersSeen = -1, commandsSeen = -1;
    auto form = pw::makeRef<LoggingForm>("F", log, [&] {
        layersSeen = ui->Layer() ? ui->Layer()->Children()->Count() : -1;
        commandsSeen = list->Count();
    });
    ui->LoadUIForm(form);
    ui->Destroy();
    EXPECT_EQ(log, QStringList({"F.Load(ui)", "F.Unload"}));
    EXPECT_EQ(layersSeen, 2);
    EXPECT_GT(commandsSeen, 0);
    // A second Destroy must not unload the form again, so the log stays at two entries.
    ui->Destroy();
    EXPECT_EQ(log.size(), 2);
}

// What the written form source calls on the designer and a form reaches
// them by name.
TEST_F(FormSource, FormCodeReachesTheDesignerAndItsFormByName)
{
    auto p = emptyPage("P");
    p->Children()->Add(pictureObject("Logo"));
    load(p);
    // Seen as a plain object from here on, so each call has to go through the member names, as
    // form code does.
    const pw::Ref<pw::Object> designer(ui);
    const pw::Variant layer =
        pw::invoke(pw::invoke(designer, "WorkSpace", pw::kPropertyGet).toObject(), "Layer", pw::kPropertyGet);
    const pw::Variant found = pw::invoke(designer, "FindWsObjectByName", pw::kMethod,
                                         {layer, pw::Variant(QStringLiteral("logo")), pw::Variant(int32_t(sheetcraft::qoIWAll))});
    // An object variant can still hold Nothing, so both are checked before the name is read.
    ASSERT_TRUE(found.isObject() && !found.isNothing());
    EXPECT_EQ(pw::invoke(found.toObject(), "Name", pw::kPropertyGet).toString(), "Logo");
    EXPECT_TRUE(pw::invoke(designer, "EventCollection", pw::kPropertyGet).isObject());

    QStringList log;
    const auto form = pw::makeRef<LoggingForm>("F", log);
    EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(form), "Name", pw::kPropertyGet).toString(), "F");
    pw::invoke(designer, "LoadUIForm", pw::kMethod, {pw::Variant(pw::Ref<pw::Object>(form))});
    pw::invoke(designer, "UnloadUIForm", pw::kMethod);
    EXPECT_EQ(log, QStringList({"F.Load(ui)", "F.Unload"}));
    // These are looked up in the member table without being called.
    for (const char* member : {"Navigate", "OutputControlsInfo", "LoadPageFromFile"})
        EXPECT_TRUE(designer->memberTable()->find(member)) << member;
}

namespace {

// A form as the written form source makes one: it knows the designer only
// by name, navigates to its page file on Load and then finds its objects.
class ByNameForm : public IUIForm {
public:
    explicit ByNameForm(QString file) : file_(std::move(file)) {}
    QString Name() override { return QStringLiteral("frmByName"); }
    void Load(const pw::Ref<UI>& oUI) override
    {
        // The form keeps the designer, but the designer doesn't keep the form, so the two don't
        // hold each other alive.
        ui_ = pw::Ref<pw::Object>(oUI);
        // Navigation starts inside Load, but the page is ready only at NavigateComplete; find()
        // has to wait for that event.
        pw::invoke(ui_, "Navigate", pw::kMethod, {pw::Variant(file_), pw::Variant(int32_t(qoEdit))});
    }
    void Unload() override { unloaded = true; }
    // The named text and the collection, by name.
    std::pair<QString, bool> find() const
    {
        const pw::Variant layer =
            pw::invoke(pw::invoke(ui_, "WorkSpace", pw::kPropertyGet).toObject(), "Layer", pw::kPropertyGet);
        const pw::Variant found = pw::invoke(ui_, "FindWsObjectByName", pw::kMethod,
                                             {layer, pw::Variant(QStringLiteral("lblCity")), pw::Variant(int32_t(qoIWAll))});
        // An empty name stands for a look-up that found nothing.
        const QString name =
            found.isObject() && !found.isNothing() ? pw::invoke(found.toObject(), "Name", pw::kPropertyGet).toString() : QString();
        const pw::Variant events = pw::invoke(ui_, "EventCollection", pw::kPropertyGet);
        return {name, events.isObject() && !events.isNothing()};
    }
    bool unloaded = false;

private:
    QString file_;
    pw::Ref<pw::Object> ui_;
};

}  // namespace

TEST_F(FormSource, AFormReachedByNameNavigatesFindsItsTextAndHearsTheCollection)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("city.pg");
    auto p = emptyPage("P");
    p->Children()->Add(textObject("lblCity", 10, 100));
    // Written before the form is loaded, because its Load opens the file at once.
    sheetcraft::modCreator::writePageFile(file, p);
    const pw::Ref<pw::Object> designer(ui);
    const auto form = pw::makeRef<ByNameForm>(file);
    const pw::Ref<pw::Object> asObject(form);
    EXPECT_EQ(pw::invoke(asObject, "Name", pw::kPropertyGet).toString(), "frmByName");
    pw::invoke(designer, "LoadUIForm", pw::kMethod, {pw::Variant(asObject)});
    // Lets the designer work until the event arrives, for at most 200 turns; the assertion after
    // it then fails instead of the test hanging.
    for (int i = 0; i < 200 && !events.contains("NavigateComplete"); ++i) driver.rest(10);
    ASSERT_TRUE(events.contains("NavigateComplete"));
    const auto [name, heard] = form->find();
    EXPECT_EQ(name, "lblCity");
    EXPECT_TRUE(heard);
    pw::invoke(designer, "UnloadUIForm", pw::kMethod);
    EXPECT_TRUE(form->unloaded);
    for (const char* member :
         {"Navigate", "FindWsObjectByName", "OutputControlsInfo", "LoadPageFromFile", "LoadUIForm", "UnloadUIForm"})
        EXPECT_TRUE(designer->memberTable()->find(member)) << member;
    for (const char* member : {"Name", "Load", "Unload"}) EXPECT_TRUE(asObject->memberTable()->find(member)) << member;
}
