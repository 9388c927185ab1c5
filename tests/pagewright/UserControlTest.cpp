// The base of the program's user controls: made through the control
// registry inside a picture box, its window and handle, the container's
// units, the ambient user mode, a transparent or opaque background over the
// container's pixels, the handlers, the pointer, timers, saved properties,
// its own events, and asynchronous reads from files and over HTTP on the
// loopback.

#include "pagewright/winlib/UserControl.h"

#include "MemoryBag.h"
#include "MessageDriver.h"
#include "WidgetApp.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

using pagewright::UserControl;
using pw::Ref;

// A user control that records what reaches its handlers, and paints a blue
// square at (painted) when asked.
class Probe : public UserControl {
public:
    // Hands the base its event table and the window class name that host()->className() answers.
    Probe(QWidget* parent, const QString& name) : UserControl(parent, name, &events(), QStringLiteral("ProbeControl"))
    {
    }
    // Terminate has to be called from here: once the base's destructor runs, this class's override
    // can no longer be reached.
    ~Probe() override { terminateOnce(); }

    // The table is built on the first call and then shared by all probes. It is static because the
    // base constructor needs it before any member of the probe exists.
    static const pw::MemberTable& events()
    {
        static const pw::MemberTable& table =
            pw::permanentTable(pw::MemberTable().method("Changed", {}).method("Ask", {}));
        return table;
    }

    QStringList calls;  // every handler but Paint
    // Counted apart from calls, so the exact lists of calls do not depend on how often the window
    // is painted.
    int paints = 0;
    // In the control's own pixels; an empty rectangle means that Paint draws nothing.
    QRect painted;
    QByteArray arrived;
    QString failure;
    // Collects the status of every progress report, so a test can look at the last one or at the
    // whole sequence.
    std::vector<int32_t> statuses;
    std::vector<QString> bagNames;

    // Raises Ask(Cancel) and answers what the handlers left.
    bool ask()
    {
        pw::Args args{pw::Variant(false)};
        RaiseEvent("Ask", args);
        return args[0].toBool();
    }
    // Lets a test raise the base's notification for a property of its own choosing.
    void changed(const QString& property) { PropertyChanged(property); }

protected:
    void Paint() override
    {
        // Counted before the early return, so a paint that draws nothing counts too.
        ++paints;
        if (painted.isEmpty()) return;
        const uint32_t brush = pw::gdi::createSolidBrush(0xFF0000);  // blue, as COLORREF
        // QRect's right() and bottom() are the last pixels inside, while fillRect stops before its
        // end. For QRect(20, 0, 20, 30) right() is 39, so the fill has to run to 40.
        pw::gdi::fillRect(hDC(), painted.left(), painted.top(), painted.right() + 1, painted.bottom() + 1, brush);
        pw::gdi::deleteObject(brush);
    }
    // Notes the size in the control's own scale, which is pixels until a test sets another one.
    void Resize() override { calls << QString("Resize %1x%2").arg(ScaleWidth()).arg(ScaleHeight()); }
    void Show() override { calls << "Show"; }
    void Hide() override { calls << "Hide"; }
    void Terminate() override { calls << "Terminate"; }
    void Click() override { calls << "Click"; }
    void DblClick() override { calls << "DblClick"; }
    // The second argument is left out of the note; the position is in the control's own scale.
    void MouseDown(int16_t b, int16_t, float x, float y) override
    {
        calls << QString("Down %1 %2,%3").arg(b).arg(x).arg(y);
    }
    void MouseUp(int16_t b, int16_t, float x, float y) override
    {
        calls << QString("Up %1 %2,%3").arg(b).arg(x).arg(y);
    }
    // Leaves a strip of five units at the left edge that the pointer passes through, for the test
    // of clicks that must not arrive.
    int32_t HitTest(float x, float) const override { return x < 5 ? kHitNothing : kHitHit; }
    void AmbientChanged(const QString& name) override { calls << "Ambient " + name; }
    void InitPropertiesHandler() override { calls << "Init"; }
    void ReadPropertiesHandler(pw::IProperties& bag) override
    {
        calls << "Read " + bag.ReadProperty("Caption").toString();
    }
    // Writes the value that ReadPropertiesHandler notes, and adds nothing to calls itself.
    void WritePropertiesHandler(pw::IProperties& bag) override
    {
        bag.WriteProperty("Caption", pw::Variant(QString("saved")));
    }
    void AsyncReadComplete(const QString& property, const QByteArray& bytes) override
    {
        calls << "Complete " + property;
        arrived = bytes;
    }
    void AsyncReadProgress(const QString&, qint64, qint64, int32_t status) override { statuses.push_back(status); }
    void AsyncReadFailed(const QString& property, const QString& why) override
    {
        calls << "Failed " + property;
        failure = why;
    }
    void Timer(uint32_t id) override { calls << QString("Timer %1").arg(id); }
};

// Constructing this object enters the class in the control registry before the tests start, which
// is why make() can create a probe by name.
const pw::controls::ControlRegistration probeEntry(pagewright::userControlEntry<Probe>("PagewrightTest", "ucProbe",
                                                                                       "a probe"));

class UserControlTest : public ::testing::Test {
protected:
    // Gives each test a red picture box of 120 by 80 to put its controls in, already shown so that
    // painting and mouse input work.
    void SetUp() override
    {
        container = pw::refCast<pw::controls::PictureBox>(
            pw::controls::ControlRegistry::create("VB.PictureBox", nullptr, "picRoot"));
        ASSERT_TRUE(container);
        container->host()->resize(QSize(120, 80));
        paintContainer(0x0000FF);  // red, as COLORREF
        container->host()->show();
    }
    // Controls are removed while their container still exists, and the container goes last. Those
    // that a test already removed are skipped.
    void TearDown() override
    {
        for (const Ref<Probe>& p : made)
            if (!p->detached()) p->Remove();
        made.clear();
        container.reset();
    }
    // Draws into the box through a device context, so the colour is part of the box's own pixels,
    // which a transparent control has to show. The fill covers the size set in SetUp.
    void paintContainer(uint32_t colorref)
    {
        const uint32_t dc = pw::gdi::getDC(container->host()->handle());
        const uint32_t brush = pw::gdi::createSolidBrush(colorref);
        pw::gdi::fillRect(dc, 0, 0, 120, 80, brush);
        pw::gdi::deleteObject(brush);
        pw::gdi::releaseDC(container->host()->handle(), dc);
    }
    // The class name is spelled in another case than it was registered with, so each use also
    // shows that the lookup ignores case. The probe is kept in made for TearDown to remove.
    Ref<Probe> make(const QString& name = "Player1")
    {
        auto p = pw::refCast<Probe>(
            pw::controls::ControlRegistry::create("pagewrighttest.UCPROBE", container->widget(), name));
        if (p) made.push_back(p);
        return p;
    }
    // Lets pending paints finish first, then takes a picture of the box with its controls, in the
    // box's coordinates.
    QImage shown()
    {
        QApplication::processEvents();
        return container->widget()->grab().toImage();
    }

    // Declared first, so it is built before the other members and destroyed after them: widgets
    // need a living application.
    testsupport::ScopedWidgetApp app;
    testsupport::MessageDriver driver;
    Ref<pw::controls::PictureBox> container;
    std::vector<Ref<Probe>> made;
};

TEST_F(UserControlTest, TheRegistryMakesItAsAWindowInsideItsContainer)
{
    const Ref<Probe> p = make();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind(), pw::controls::ControlKind::ActiveX);
    EXPECT_EQ(p->Name(), "Player1");
    ASSERT_TRUE(p->host());
    EXPECT_EQ(p->widget(), p->host()->widget());
    EXPECT_EQ(p->widget()->parentWidget(), container->widget());
    EXPECT_EQ(p->host()->className(), "ProbeControl");
    EXPECT_NE(p->hWnd(), 0);
    EXPECT_EQ(p->ContainerHwnd(), container->hWnd());
    EXPECT_EQ(pw::refCast<pw::controls::PictureBox>(p->Container()), container);
    // The casts bring both sides to the same base pointer, so this compares identity: the extender
    // and the control found through the widget are the probe itself.
    EXPECT_EQ(p->Extender().get(), static_cast<pw::controls::IControl*>(p.get()));
    EXPECT_EQ(pw::controls::controlOf(p->widget()).get(), static_cast<pw::controls::IControl*>(p.get()));
    EXPECT_NE(p->hDC(), 0u);
    EXPECT_TRUE(p->UserMode());

    // The second call must change nothing; Terminate is counted once below.
    p->Remove();
    p->Remove();
    EXPECT_TRUE(p->detached());
    EXPECT_EQ(p->calls.count("Terminate"), 1);
    EXPECT_FALSE(p->host());
}

TEST_F(UserControlTest, ContainerUnitsAndItsOwnScale)
{
    const Ref<Probe> p = make();
    // The twip figures below hold at 96 dots per inch only: 1440 twips an inch make 15 a pixel.
    ASSERT_EQ(p->widget()->logicalDpiX(), 96);
    EXPECT_DOUBLE_EQ(p->twipsPerPixelX(), 15.0);

    p->Move(10, 20, pw::Variant(30), pw::Variant(40));  // pixels, the default
    EXPECT_EQ(p->widget()->geometry(), QRect(10, 20, 30, 40));

    p->setContainerUnits(UserControl::Twips);
    p->calls.clear();
    // Divided by 15 this is 10, 20, 60 and 40 pixels.
    p->Move(150, 300, pw::Variant(900), pw::Variant(600));
    EXPECT_EQ(p->widget()->geometry(), QRect(10, 20, 60, 40));
    EXPECT_EQ(p->Left(), 150);  // the container's units, as Move takes them
    // The position changed in effect not at all and the size once, so a single Resize is expected.
    EXPECT_EQ(p->calls, QStringList({"Resize 60x40"}));
    // Missing sizes keep them; the member table takes container units too.
    pw::Args args{pw::Variant(300), pw::Variant(0)};
    pw::invoke(*p, "Move", pw::kMethod, args);
    EXPECT_EQ(p->widget()->geometry(), QRect(20, 0, 60, 40));

    // The control's own scale is separate from the container's units: 60 by 40 pixels read as 900
    // by 600 twips.
    p->LetScaleMode(UserControl::Twips);
    EXPECT_DOUBLE_EQ(p->ScaleWidth(), 900);
    EXPECT_DOUBLE_EQ(p->ScaleHeight(), 600);
    // The container still counts in twips, so 30 pixels become 450.
    EXPECT_DOUBLE_EQ(p->ScaleX(30, UserControl::Pixels, UserControl::kContainer), 450);
    EXPECT_DOUBLE_EQ(p->ScaleY(450, UserControl::Twips, UserControl::Pixels), 30);
    // Units the control does not know raise an error, both as a scale mode and in a conversion.
    EXPECT_THROW(p->LetScaleMode(2), pw::Error);
    EXPECT_THROW(p->ScaleX(1, 7, UserControl::Pixels), pw::Error);
}

TEST_F(UserControlTest, GeometryInTheContainersUnits)
{
    const Ref<Probe> p = make();
    ASSERT_EQ(p->widget()->logicalDpiX(), 96);
    // Each let, in pixels and in twips (15 a pixel at 96 dots per inch):
    // what the widget takes in pixels, and what the four members answer.
    struct Case {
        // The cases run in order on one control, and each starts from the geometry the previous
        // one left. "Left in twips" changes x to 30 / 15 = 2 and keeps the rest. In the last case
        // 22 twips are about 1.47 pixels and become 1, so Width answers 15 and not 22.
        const char* what;
        UserControl::ScaleUnits units;
        std::function<void()> let;
        QRect pixels;
        double left, top, width, height;
    } cases[] = {
        {"Move in pixels", UserControl::Pixels, [&] { p->Move(10, 20, pw::Variant(30), pw::Variant(40)); },
         QRect(10, 20, 30, 40), 10, 20, 30, 40},
        {"Left in pixels", UserControl::Pixels, [&] { p->LetLeft(12); }, QRect(12, 20, 30, 40), 12, 20, 30, 40},
        {"Move in twips", UserControl::Twips, [&] { p->Move(150, 300, pw::Variant(900), pw::Variant(600)); },
         QRect(10, 20, 60, 40), 150, 300, 900, 600},
        {"Left in twips", UserControl::Twips, [&] { p->LetLeft(30); }, QRect(2, 20, 60, 40), 30, 300, 900, 600},
        {"Top in twips", UserControl::Twips, [&] { p->LetTop(45); }, QRect(2, 3, 60, 40), 30, 45, 900, 600},
        {"Width in twips", UserControl::Twips, [&] { p->LetWidth(1500); }, QRect(2, 3, 100, 40), 30, 45, 1500, 600},
        {"Height in twips", UserControl::Twips, [&] { p->LetHeight(150); }, QRect(2, 3, 100, 10), 30, 45, 1500, 150},
        {"Width of 22 twips rounds to a pixel", UserControl::Twips, [&] { p->LetWidth(22); }, QRect(2, 3, 1, 10), 30,
         45, 15, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->setContainerUnits(c.units);
        c.let();
        EXPECT_EQ(p->widget()->geometry(), c.pixels);
        // The qualified call goes past the members that convert to the container's units.
        EXPECT_EQ(p->WindowedControl::Left(), c.pixels.left()) << "the control layer's members stay in pixels";
        EXPECT_DOUBLE_EQ(p->Left(), c.left);
        EXPECT_DOUBLE_EQ(p->Top(), c.top);
        EXPECT_DOUBLE_EQ(p->Width(), c.width);
        EXPECT_DOUBLE_EQ(p->Height(), c.height);
    }
    // Late-bound callers get the same units.
    pw::Args none;
    // The width is one pixel since the last case, which is 15 twips.
    EXPECT_DOUBLE_EQ(pw::invoke(*p, "Width", pw::kPropertyGet, none).toDouble(), 15);
    pw::Args args{pw::Variant(int32_t(300))};
    pw::invoke(*p, "Left", pw::kPropertyLet, args);
    EXPECT_EQ(p->widget()->x(), 20);
}

TEST_F(UserControlTest, ATransparentControlShowsItsContainerWhereItDrawsNothing)
{
    const Ref<Probe> p = make();
    // The control covers x from 10 to 50 and y from 10 to 40 of the box, so its right half begins
    // at x = 30. The pixels checked below are the box's: (15, 20) lies in the undrawn half, (40,
    // 20) in the drawn one and (5, 5) outside.
    p->Move(10, 10, pw::Variant(40), pw::Variant(30));
    p->painted = QRect(20, 0, 20, 30);  // the right half
    p->setBackgroundTransparent(true);
    const int paints = p->paints;
    p->Refresh();
    // Refresh paints before it returns, and exactly once.
    EXPECT_EQ(p->paints, paints + 1);
    QImage image = shown();
    EXPECT_EQ(image.pixel(15, 20), qRgb(255, 0, 0)) << "untouched: the container shows";
    EXPECT_EQ(image.pixel(40, 20), qRgb(0, 0, 255)) << "drawn";
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));

    // A larger control is untouched where it grew and keeps what it drew;
    // a paint starts from untouched pixels.
    p->painted = QRect();
    p->Move(10, 10, pw::Variant(80), pw::Variant(30));
    image = shown();
    EXPECT_EQ(image.pixel(70, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(40, 20), qRgb(0, 0, 255));
    // The blue half disappears, because this paint begins without the earlier drawing and adds
    // nothing.
    p->Refresh();
    image = shown();
    EXPECT_EQ(image.pixel(40, 20), qRgb(255, 0, 0));

    // Opaque, the control's back colour fills what it does not draw.
    p->painted = QRect(20, 0, 20, 30);
    p->setBackgroundTransparent(false);
    p->LetBackColor(0x00FF00);  // green
    p->Refresh();
    image = shown();
    EXPECT_EQ(image.pixel(15, 20), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(40, 20), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
}

TEST_F(UserControlTest, HandlersOfShowHideAmbientPointerAndZOrder)
{
    const Ref<Probe> p = make();
    const Ref<Probe> other = make("Player2");
    // Events from making the controls are let through first, so that clear() removes them from the
    // list.
    QApplication::processEvents();
    p->calls.clear();
    p->LetVisible(false);
    p->LetVisible(true);
    // Hiding the container reaches the control as its own Hide.
    container->host()->hide();
    EXPECT_EQ(p->calls, QStringList({"Hide", "Show", "Hide"}));

    p->calls.clear();
    p->setUserMode(false);
    // Setting the mode it already has must not notify again.
    p->setUserMode(false);
    EXPECT_FALSE(p->UserMode());
    EXPECT_EQ(p->calls, QStringList({"Ambient UserMode"}));

    QStringList changes;
    p->propertyChanged = [&](const QString& name) { changes << name; };
    p->LetMousePointer(11);
    EXPECT_EQ(p->widget()->cursor().shape(), Qt::WaitCursor);
    // A refused value changes nothing and raises no notification, so the list below has
    // MousePointer twice, for 11 and for 0.
    EXPECT_THROW(p->LetMousePointer(50), pw::Error);
    EXPECT_EQ(p->MousePointer(), 11);
    p->LetMousePointer(0);
    p->changed("Caption");
    EXPECT_EQ(changes, QStringList({"MousePointer", "MousePointer", "Caption"}));

    // A reference to the live list, so index() sees each change of order. In Qt a later child lies
    // above its earlier siblings.
    const QObjectList& siblings = container->widget()->children();
    auto index = [&](const Ref<Probe>& c) { return siblings.indexOf(c->widget()); };
    // Without an argument the control goes to the front, and with 1 to the back; other positions
    // such as 2 are refused.
    p->ZOrder();
    EXPECT_GT(index(p), index(other));
    p->ZOrder(pw::Variant(1));
    EXPECT_LT(index(p), index(other));
    EXPECT_THROW(p->ZOrder(pw::Variant(2)), pw::Error);
}

TEST_F(UserControlTest, MouseInItsOwnScaleThroughTheHitTest)
{
    const Ref<Probe> p = make();
    p->Move(0, 0, pw::Variant(40), pw::Variant(30));
    p->calls.clear();
    auto& w = *p->host();
    driver.click(w, pw::window::input::Button::Left, QPoint(2, 2));  // the hit test answers nothing there
    EXPECT_TRUE(p->calls.isEmpty());
    driver.click(w, pw::window::input::Button::Left, QPoint(10, 4));
    p->LetScaleMode(UserControl::Twips);
    // Now in twips, the same point reads 10 * 15 = 150 and 4 * 15 = 60. A press alone gives Down
    // without Up or Click.
    driver.press(w, pw::window::input::Button::Right, QPoint(10, 4));
    EXPECT_EQ(p->calls, QStringList({"Down 1 10,4", "Up 1 10,4", "Click", "Down 2 150,60"}));
}

TEST_F(UserControlTest, ADoubleClickAndACustomPointer)
{
    const Ref<Probe> p = make();
    p->Move(0, 0, pw::Variant(40), pw::Variant(30));
    p->calls.clear();
    driver.doubleClick(*p->host(), pw::window::input::Button::Left, QPoint(10, 4));
    // The second press arrives as DblClick in place of a Down, and its release gives an Up but no
    // second Click.
    EXPECT_EQ(p->calls, QStringList({"Down 1 10,4", "Up 1 10,4", "Click", "DblClick", "Up 1 10,4"}));

    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // The picture has to be there first: pointer 99 takes its shape from it.
    p->SetMouseIcon(pw::Picture::fromImage(icon));
    p->LetMousePointer(99);
    EXPECT_EQ(p->widget()->cursor().shape(), Qt::BitmapCursor);
    p->LetMousePointer(2);
    EXPECT_EQ(p->widget()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(UserControlTest, TheBackgroundChangesShowAtOnce)
{
    const Ref<Probe> p = make();
    p->Move(10, 10, pw::Variant(40), pw::Variant(30));
    p->LetBackColor(0x00FF00);
    // No Refresh follows either change; the setter has to bring the new background to the screen
    // by itself.
    p->setBackgroundTransparent(true);
    EXPECT_EQ(shown().pixel(20, 20), qRgb(255, 0, 0));
    p->setBackgroundTransparent(false);
    EXPECT_EQ(shown().pixel(20, 20), qRgb(0, 255, 0));
    // A top-level window has no parent to show.
    const auto topLevel = pw::window::WidgetHost::create("Top", QSize(10, 10));
    // The request is refused and leaves the window as it was.
    EXPECT_FALSE(topLevel->setShowsParent(true));
    EXPECT_FALSE(topLevel->showsParent());
    topLevel->destroy();
}

TEST_F(UserControlTest, TheContainerEndingItsWidgetTerminatesItOnce)
{
    const auto box = pw::refCast<pw::controls::PictureBox>(
        pw::controls::ControlRegistry::create("VB.PictureBox", container->widget(), "inner"));
    ASSERT_TRUE(box);
    // Made directly and not through make(), so TearDown does not deal with a control whose
    // container this test has already destroyed.
    const auto p = pw::refCast<Probe>(
        pw::controls::ControlRegistry::create("PagewrightTest.ucProbe", box->widget(), "Player9"));
    ASSERT_TRUE(p);
    p->calls.clear();
    // Deletes the widget without calling Remove, so the control learns of its end from its window
    // alone.
    delete box->widget();  // the container's own end takes its children
    EXPECT_TRUE(p->detached());
    EXPECT_EQ(p->calls, QStringList({"Terminate"}));
    // From here on the control has no window: these calls must do nothing, report failure or
    // answer 0, and Terminate must not come a second time.
    p->Refresh();
    p->Remove();
    EXPECT_FALSE(p->SetTimer(1, 50));
    EXPECT_EQ(p->hWnd(), 0);
    EXPECT_EQ(p->calls, QStringList({"Terminate"}));
}

TEST_F(UserControlTest, TimersTickThroughTheWindow)
{
    const Ref<Probe> p = make();
    p->calls.clear();
    ASSERT_TRUE(p->SetTimer(7, 50));
    // Each rest lasts one interval of the timer and gives one tick, two in all.
    driver.rest(50);
    driver.rest(50);
    ASSERT_TRUE(p->KillTimer(7));
    // Four more intervals without a tick show that the timer has really stopped.
    driver.rest(200);
    EXPECT_EQ(p->calls, QStringList({"Timer 7", "Timer 7"}));
    p->Remove();
    EXPECT_FALSE(p->SetTimer(7, 50));
}

TEST_F(UserControlTest, SavedPropertiesAndItsOwnEvents)
{
    const Ref<Probe> p = make();
    p->calls.clear();
    MemoryBag bag;
    p->InitProperties();
    // Writing comes before reading, as the read note "Read saved" depends on the value stored in
    // the bag.
    p->WriteProperties(bag);
    p->ReadProperties(bag);
    EXPECT_EQ(p->calls, QStringList({"Init", "Read saved"}));

    // Its own event table; by-reference answers come back, and a failing
    // handler leaves them as they were.
    QStringList heard;
    const int cookie = p->eventSource().connect([&](const QString& name, pw::Args& args) {
        heard << name;
        args[0] = pw::Variant(true);
    });
    EXPECT_TRUE(p->ask());
    // The first handler is taken off, so heard must not grow when the failing one is called.
    p->eventSource().disconnect(cookie);
    p->eventSource().connect([&](const QString&, pw::Args& args) {
        // The answer is set before the error is raised, so false below means that the event threw
        // it away.
        args[0] = pw::Variant(true);
        pw::raise(pw::err::kInvalidCall);
    });
    EXPECT_FALSE(p->ask());
    EXPECT_EQ(heard, QStringList({"Ask"}));
}

// Runs the event loop until done holds, for at most 5 s.
template <class Done>
bool waitFor(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Answers every request with the body and the status; counts the requests.
class TinyHttpServer {
public:
    TinyHttpServer()
    {
        // Port 0 lets the system pick a free one, which url() then reads back, so tests do not
        // collide over a fixed port.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers once the blank line that ends the request's headers has come in.
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    // Status and body are read at the time of the answer, so a test can change
                    // them between requests.
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                // The socket is deleted later from the event loop, since it must not be destroyed
                // inside its own signal.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QString("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
    }
    void close() { server_.close(); }

    QByteArray body;
    QByteArray status = "200 OK";
    int requests = 0;

private:
    QTcpServer server_;
};

TEST_F(UserControlTest, AsynchronousReadsOfFiles)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes of a");
    file.close();

    const Ref<Probe> p = make();
    p->calls.clear();
    p->AsyncRead(file.fileName(), "Movie");
    EXPECT_TRUE(p->calls.isEmpty()) << "the completion comes from the event loop";
    // The name is matched without regard to case, as in the cancel of "c" further down.
    EXPECT_TRUE(p->asyncReadPending("movie"));
    ASSERT_TRUE(waitFor([&] { return !p->calls.isEmpty(); }));
    EXPECT_EQ(p->calls, QStringList({"Complete Movie"}));
    EXPECT_EQ(p->arrived, "bytes of a");
    EXPECT_FALSE(p->asyncReadPending("Movie"));

    struct Case {
        const char* name;
        QString source;
    } failing[] = {
        {"missing", dir.filePath("none.bin")},
        {"a folder", dir.path()},
        {"an unknown scheme", "ftp://127.0.0.1/a.bin"},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        p->calls.clear();
        p->statuses.clear();
        p->AsyncRead(c.source, "Movie");
        ASSERT_TRUE(waitFor([&] { return !p->calls.isEmpty(); }));
        EXPECT_EQ(p->calls, QStringList({"Failed Movie"}));
        // None of these sources has an HTTP status to give, so each failure reports -1, and only
        // once.
        EXPECT_EQ(p->statuses, std::vector<int32_t>({-1}));
        EXPECT_FALSE(p->failure.isEmpty());
    }

    // A file URL, a cap, a cancel, and a read replaced by the next one.
    p->calls.clear();
    p->AsyncRead(QUrl::fromLocalFile(file.fileName()).toString(), "A");
    // The file holds 10 bytes, so a cap of 4 makes this read fail.
    p->AsyncRead(file.fileName(), "B", {.maxBytes = 4});
    p->AsyncRead(file.fileName(), "C");
    p->CancelAsyncRead("c");
    p->AsyncRead(dir.filePath("none.bin"), "A");  // replaces the first read of A
    ASSERT_TRUE(waitFor([&] { return p->calls.size() >= 2; }));
    // Gives the cancelled read and the replaced one time to arrive wrongly before the list is
    // checked.
    QTest::qWait(20);
    // C was cancelled and stays silent. A reports only its second read, whose file is missing, and
    // that read was started after B.
    EXPECT_EQ(p->calls, QStringList({"Failed B", "Failed A"}));

    // Terminate ends the reads under way; nothing arrives after.
    p->calls.clear();
    p->AsyncRead(file.fileName(), "Movie");
    // The read is still under way, since its completion would have come from the event loop, which
    // has not run.
    p->Remove();
    QTest::qWait(20);
    EXPECT_EQ(p->calls, QStringList({"Terminate"}));
}

TEST_F(UserControlTest, AsynchronousReadsOverHttp)
{
    QTemporaryDir cache;
    TinyHttpServer http;
    http.body = QByteArray(5000, 'x');
    const Ref<Probe> p = make();
    // Keeps a copy of what was read in a folder of this test's own, to be used when a later read
    // fails.
    const UserControl::ReadOptions keep{.cachedCopyOnFailure = true, .cacheFolder = cache.path()};

    p->calls.clear();
    p->AsyncRead(http.url("a.swf"), "Movie", keep);
    ASSERT_TRUE(waitFor([&] { return !p->calls.isEmpty(); }));
    EXPECT_EQ(p->calls, QStringList({"Complete Movie"}));
    EXPECT_EQ(p->arrived, http.body);
    ASSERT_FALSE(p->statuses.empty());
    // A read that succeeds ends its progress reports with 0.
    EXPECT_EQ(p->statuses.back(), 0);
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files).size(), 1);

    // An error status fails with it; with a copy kept, the copy answers.
    const QByteArray first = http.body;
    http.status = "404 Not Found";
    http.body = "gone";
    for (bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "with the copy" : "without a copy");
        p->calls.clear();
        p->statuses.clear();
        p->arrived.clear();
        // The same address is read both times, so the copy from the first read exists in both
        // rounds. Only the options decide whether it is used.
        p->AsyncRead(http.url("a.swf"), "Movie", withCopy ? keep : UserControl::ReadOptions());
        ASSERT_TRUE(waitFor([&] { return !p->calls.isEmpty(); }));
        if (withCopy) {
            EXPECT_EQ(p->calls, QStringList({"Complete Movie"}));
            EXPECT_EQ(p->arrived, first);
        } else {
            EXPECT_EQ(p->calls, QStringList({"Failed Movie"}));
            // Unlike the -1 of the file failures, the server's own status is passed on.
            EXPECT_EQ(p->statuses.back(), 404);
        }
    }

    // A control let go while its read runs: nothing arrives, nothing breaks.
    {
        QTcpServer silent;  // takes the connection and never answers
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        Ref<Probe> gone = make("Player3");
        gone->AsyncRead(QString("http://127.0.0.1:%1/slow.swf").arg(silent.serverPort()), "Movie");
        gone->AsyncRead(http.url("a.swf"), "Other");
        // make() put this probe last in the list. Its reference is dropped there, so gone.reset()
        // below lets go of the last one the test holds while both reads are still open.
        made.pop_back();
        gone->Remove();
        gone.reset();
        // Time for the answer to "Other" to come in after the control is gone.
        QTest::qWait(50);
    }

    // A body past the cap fails; a cancel raises nothing.
    http.status = "200 OK";
    // 100 bytes against the cap of 10 set below.
    http.body = QByteArray(100, 'y');
    p->calls.clear();
    p->AsyncRead(http.url("b.swf"), "Movie", {.maxBytes = 10});
    ASSERT_TRUE(waitFor([&] { return !p->calls.isEmpty(); }));
    EXPECT_EQ(p->calls, QStringList({"Failed Movie"}));
    p->calls.clear();
    p->AsyncRead(http.url("b.swf"), "Movie");
    p->CancelAsyncRead("Movie");
    // Long enough for a loopback answer to arrive, had the cancel not taken hold.
    QTest::qWait(50);
    EXPECT_TRUE(p->calls.isEmpty());
}

}  // namespace
