// Controls: layout by align and anchors, forms and their events, docking, the page control
// and the simple controls' properties.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>

#include "platform/Form.h"
#include "platform/Framework.h"

using namespace platform;

namespace {

// The layout tests compare a control's place as one value, so a failed check shows the whole
// rectangle and not just the first number that differs.
struct Box {
    int left, top, width, height;
    bool operator==(const Box&) const = default;
};
Box box(const TControl& c) {
    return {c.left(), c.top(), c.width(), c.height()};
}
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Box; otherwise a failure would print raw bytes.
void PrintTo(const Box& b, std::ostream* os) {
    *os << "{" << b.left << "," << b.top << "," << b.width << "," << b.height << "}";
}

// Counts the show and hide events the window system sends.
class SpontaneousCounter : public QObject {
public:
    explicit SpontaneousCounter(int& count) : count_(count) {}
    // spontaneous() is true for events that come from the window system, so a show() or hide()
    // called by the program is not counted. Returning false lets the event go on to the watched
    // widget.
    bool eventFilter(QObject*, QEvent* e) override {
        if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && e->spontaneous()) ++count_;
        return false;
    }

private:
    int& count_;
};

class Controls : public ::testing::Test {
protected:
    // The Qt application has to exist before the first widget is made. The numbers in the layout
    // tests are worked out from this 400 by 300 form.
    void SetUp() override {
        TApplication::ensureQtApp();
        form = std::make_unique<TForm>();
        form->setBounds(0, 0, 400, 300);
    }
    std::unique_ptr<TForm> form;
};

TEST_F(Controls, AlignedChildrenShareTheClientArea) {
    // An aligned panel keeps one of its two sizes at most: top and bottom keep h, left and right
    // keep w, and the client panel keeps neither. The small values of 10 and 1 must therefore not
    // turn up in the results.
    auto make = [&](TAlign a, int w, int h) {
        auto* p = new TPanel(form.get());
        p->setBevelOuter(TBevel::None);
        p->setBounds(0, 0, w, h);
        p->setAlign(a);
        return p;
    };
    auto* top = make(TAlign::Top, 10, 50);
    auto* bottom = make(TAlign::Bottom, 10, 30);
    auto* left = make(TAlign::Left, 100, 10);
    auto* right = make(TAlign::Right, 40, 10);
    auto* client = make(TAlign::Client, 1, 1);
    EXPECT_EQ(box(*top), (Box{0, 0, 400, 50}));
    // The bottom panel keeps its height of 30 and starts at 300 - 30 = 270.
    EXPECT_EQ(box(*bottom), (Box{0, 270, 400, 30}));
    // Top and bottom take the full width first, so the sides get 300 - 50 - 30 = 220 of height,
    // starting at 50.
    EXPECT_EQ(box(*left), (Box{0, 50, 100, 220}));
    EXPECT_EQ(box(*right), (Box{360, 50, 40, 220}));
    // The client panel gets what is left over: 400 - 100 - 40 = 260 wide, starting where the left
    // panel ends.
    EXPECT_EQ(box(*client), (Box{100, 50, 260, 220}));

    bottom->hide();  // a hidden control gives its room back
    // The height grows from 220 to 250, by the 30 of the hidden bottom panel, with no call to lay
    // out again.
    EXPECT_EQ(box(*client), (Box{100, 50, 260, 250}));
    form->setBounds(0, 0, 500, 300);
    EXPECT_EQ(box(*client), (Box{100, 50, 360, 250}));
    EXPECT_EQ(box(*right), (Box{460, 50, 40, 250}));
    // The same through a real resize of the window.
    form->widget()->resize(600, 400);
    // Qt may hold back the resize event of a hidden window until it is shown, so the layout is
    // checked only after show(). The expected size is 600 - 140 = 460 by 400 - 50 = 350.
    QApplication::sendPostedEvents();
    form->show();
    EXPECT_EQ(box(*client), (Box{100, 50, 460, 350}));
}

TEST_F(Controls, AnchorsKeepTheirDistances) {
    auto* panel = new TPanel(form.get());
    panel->setBevelOuter(TBevel::None);
    panel->setBounds(0, 0, 200, 100);
    struct Case {
        TAnchors anchors;
        Box after;
    };
    // The panel grows by 100 across and 50 down. With only the right anchor the button moves, 20 +
    // 100 = 120; with left and right it stretches, 50 + 100 = 150. Downwards the same rule gives a
    // top of 10 + 50 = 60 or a height of 20 + 50 = 70.
    const Case cases[] = {
        {akLeft | akTop, {20, 10, 50, 20}},
        {akTop | akRight, {120, 10, 50, 20}},
        {akLeft | akTop | akRight, {20, 10, 150, 20}},
        {akRight | akBottom, {120, 60, 50, 20}},
        {akLeft | akTop | akBottom, {20, 10, 50, 70}},
    };
    for (const Case& c : cases) {
        // The panel must be back at its small size before the button is placed, because the
        // distances to be kept are those to the edges of a 200 by 100 panel.
        panel->setBounds(0, 0, 200, 100);
        auto* b = new TButton(panel);
        b->setBounds(20, 10, 50, 20);
        b->setAnchors(c.anchors);
        panel->setBounds(0, 0, 300, 150);
        EXPECT_EQ(box(*b), c.after) << "anchors " << c.anchors;
        // The button goes before the next round, so each case has the panel to itself.
        delete b;
    }
}

TEST_F(Controls, FormEventsAndDocking) {
    // The handlers append to one string, so a single comparison checks the order of the events as
    // well as how often each one fired.
    std::string log;
    form->OnCreate = [&](TObject*) { log += "create "; };
    form->OnShow = [&](TObject*) { log += "show "; };
    form->OnHide = [&](TObject*) { log += "hide "; };
    form->OnDeactivate = [&](TObject*) { log += "deactivate "; };
    form->doCreate();
    // The second call must add nothing: OnCreate runs once for a form.
    form->doCreate();
    form->show();
    form->deactivate();
    form->hide();
    form->show();
    EXPECT_EQ(log, "create show deactivate hide show ");

    // Minimizing and restoring the window: the window system hides and shows it again
    // (spontaneous events), which is not the program's show and must not rerun OnShow.
    int spontaneous = 0;
    SpontaneousCounter counter(spontaneous);
    form->widget()->installEventFilter(&counter);
    log.clear();
    form->widget()->setWindowState(Qt::WindowMinimized);
    form->widget()->setWindowState(Qt::WindowNoState);
    // This check gives the next one its meaning: had the window system sent no events, an empty
    // log would prove nothing.
    EXPECT_EQ(spontaneous, 2) << "the window system's hide and show reached the form";
    EXPECT_EQ(log, "");
    // The form must still be able to tell a real hide and show by the program after the
    // spontaneous pair.
    form->hide();
    form->show();
    EXPECT_EQ(log, "hide show ");
    form->widget()->removeEventFilter(&counter);
    log.clear();

    TForm host;
    host.setBounds(0, 0, 300, 200);
    auto* sheet = new TTabSheet(&host);
    sheet->setAlign(TAlign::Client);
    form->dockInto(sheet);
    EXPECT_EQ(form->parent(), sheet);
    // A docked form with client align gives up its own 400 by 300 for the size of the sheet, and
    // below it follows the host to 320 by 220.
    EXPECT_EQ(box(*form), (Box{0, 0, 300, 200}));
    EXPECT_FALSE(form->widget()->isWindow());
    host.setBounds(0, 0, 320, 220);
    EXPECT_EQ(box(*form), (Box{0, 0, 320, 220}));

    // The container goes first: the form stays its creator's, undocked and hidden.
    auto container = std::make_unique<TForm>();
    auto* panel = new TPanel(container.get());
    // The form goes straight from the sheet into the panel without being undocked in between.
    form->dockInto(panel);
    container.reset();
    EXPECT_EQ(form->parent(), nullptr);
    EXPECT_FALSE(form->visible());
    // The result is dropped on purpose: the call only has to work on a form that has outlived its
    // container.
    form->caption();
}

TEST_F(Controls, PageControlWithHiddenTabs) {
    auto* pages = new TPageControl(form.get());
    pages->setAlign(TAlign::Client);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : {"预算、招投标信息", "编制说明", "工程特征信息"}) {
        sheets.push_back(new TTabSheet(pages));
        sheets.back()->setCaption(caption);
    }
    int changes = 0;
    // The handler is attached after the sheets are added, so the count covers only the page
    // changes below.
    pages->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(pages->pageCount(), 3);
    EXPECT_EQ(pages->activePageIndex(), 0);
    pages->setShowTabs(false);
    EXPECT_EQ(box(*sheets[0]), (Box{0, 0, 400, 300})) << "without tabs a page fills the control";
    pages->setActivePageIndex(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pages->activePage(), sheets[2]);
    // The form has not been shown, so isVisible() would be false for both sheets; isVisibleTo()
    // asks whether the sheet would appear along with the form.
    EXPECT_FALSE(sheets[0]->widget()->isVisibleTo(form->widget()));
    EXPECT_TRUE(sheets[2]->widget()->isVisibleTo(form->widget()));
    pages->setActivePageIndex(7);
    EXPECT_EQ(pages->activePageIndex(), 2) << "an index out of range is ignored";
    EXPECT_EQ(sheets[1]->pageIndex(), 1);

    pages->setShowTabs(true);
    pages->setTabHeight(17);
    // The page control does not hand out its tab bar, so the test looks it up among the child
    // widgets. Changing the current index there sends the same signal as a click on a tab.
    auto* bar = pages->widget()->findChild<QTabBar*>();
    bar->setCurrentIndex(1);  // the user clicks a tab
    EXPECT_EQ(pages->activePageIndex(), 1);
    // The tab row takes 17 from the top, which leaves 300 - 17 = 283 for the page.
    EXPECT_EQ(box(*sheets[1]), (Box{0, 17, 400, 283}));

    auto* inner = new TTabSheet(sheets[2]);  // a sheet of no page list: a plain container
    EXPECT_EQ(inner->pageControl(), nullptr);
    EXPECT_EQ(pages->pageCount(), 3);
    // Deleting a page takes it off the list and the active page stays the same sheet. It is
    // compared by pointer because its index changes; sheets[0] dangles from here on.
    delete sheets[0];
    EXPECT_EQ(pages->pageCount(), 2);
    EXPECT_EQ(pages->activePage(), sheets[1]);
}

TEST_F(Controls, SimpleControls) {
    auto* edit = new TEdit(form.get());
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->setText("单方造价");
    edit->setReadOnly(true);
    EXPECT_EQ(edit->text(), "单方造价");
    EXPECT_TRUE(edit->readOnly());
    // Setting the text from code counts as a change; setting read-only does not.
    EXPECT_EQ(changes, 1);

    auto* memo = new TMemo(form.get());
    memo->setText("一\r\n二\r\n三");
    memo->setReadOnly(true);
    memo->setScrollBars(TScrollStyle::Vertical);
    // Each CR LF pair is one line break, and no CR is left at the end of a line.
    EXPECT_EQ(memo->lines(), (std::vector<std::string>{"一", "二", "三"}));

    auto* check = new TCheckBox(form.get());
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    check->setChecked(true);
    // The second call changes nothing and so makes no click. The two clicks counted come from the
    // first setChecked and from click(), which unchecks the box again.
    check->setChecked(true);
    check->click();
    EXPECT_FALSE(check->checked());
    EXPECT_EQ(clicks, 2) << "a change of state is a click";

    auto* cal = new TMonthCalendar(form.get());
    TObject* sender = nullptr;
    cal->OnClick = [&](TObject* s) { sender = s; };
    using namespace std::chrono;
    // Picking a date does both things checked below: it sets the date and fires OnClick with the
    // calendar as sender.
    cal->pickDate(year(2009) / August / day(1));
    EXPECT_EQ(cal->date(), year(2009) / August / day(1));
    EXPECT_EQ(sender, cal);
    // Month names in Chinese, as the rest of the application.
    auto* qcal = static_cast<QCalendarWidget*>(cal->widget());
    EXPECT_EQ(qcal->locale(), QLocale(QLocale::Chinese, QLocale::China));
    // The month button is internal to Qt's calendar and can be reached only by its object name,
    // hence the null check before it is used.
    auto* month = qcal->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text().toStdString(), "八月");

    auto* spin = new TSpinEdit(form.get());
    spin->setMaxValue(72);
    spin->setMinValue(1);
    // A value above the maximum is not refused but cut down to it, here from 100 to 72.
    spin->setValue(100);
    EXPECT_EQ(spin->value(), 72);

    auto* label = new TLabel(form.get());
    TFont f;
    // A negative height gives the size of the characters in pixels without the sign, so -21 must
    // reach Qt as a pixel size of 21.
    f.Height = -21;
    label->setFont(f);
    label->setCaption("工程名称");
    EXPECT_GT(label->width(), 40) << "a label sizes itself to its caption";
    EXPECT_EQ(static_cast<QLabel*>(label->widget())->font().pixelSize(), 21);
    EXPECT_EQ(form->findControl(""), edit);

    auto* ok = new TButton(form.get());
    ok->modalResult = TModalResult::OK;
    int okClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    ok->click();
    EXPECT_EQ(okClicks, 1);
}

TEST_F(Controls, ControlsFreeTheirChildren) {
    auto* panel = new TPanel(form.get());
    auto* label = new TLabel(panel);
    label->setName("lbl");
    EXPECT_EQ(form->findControl("lbl"), label);
    EXPECT_EQ(panel->controlCount(), 1);
    // A child that is deleted first has to leave its parent's list, or the parent would delete it
    // a second time.
    delete label;
    EXPECT_EQ(panel->controlCount(), 0);
    new TLabel(panel);
    form.reset();  // frees the panel and its label without touching freed memory
}

TEST_F(Controls, GlobalsAreSharedAndRestorable) {
    TApplication* saved = Application;
    TScreen* savedScreen = Screen;
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(savedScreen, nullptr);
    TApplication other;
    Application = &other;
    // The global must point back at the saved object before the local one goes out of scope.
    Application = saved;
    Screen = savedScreen;
    EXPECT_EQ(Application, saved);
    EXPECT_GT(Screen->Width(), 0);
}

}  // namespace
