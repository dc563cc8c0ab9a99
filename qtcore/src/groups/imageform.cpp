/*
 * Shows a picture in a scroll area with overlays on top of it: labels with a variable's current
 * value, small plots, and labels with a parameter set's text. The constructor loads the picture
 * first, sizes the frame to it and then makes one overlay for each layout element of a known kind,
 * placed in the frame's pixels. After that the system's step signal drives slotUpdate, which
 * passes the step on to the overlays. An overlay whose variable or parameter set isn't found stays
 * blank or has no widget. All open forms share a count and a saved font, because the tool-tip font
 * they change belongs to the whole program.
 */
#include "imageform.h"

#include "appl.h"
#include "baseappl.h"
#include "cvrplotform.h"
#include "formsupport.h"
#include "infile.h"
#include "layoutplot.h"
#include "logfile.h"
#include "paramset.h"
#include "plotformkit.h"
#include "xvr.h"
#include "xvrkindplots.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

int ImageForm::users = 0;
QFont ImageForm::savedToolTipFont;

namespace {

// Null without a system, without a name, or when the object found is not an Xvr; the overlays
// accept that and show nothing.
Xvr* FindVariable(const FormHost& host, const ImageElement& element)
{
    Appl* sys = host.system();
    const char* name = element.RawName();
    return sys && name ? dynamic_cast<Xvr*>(sys->FindXvr(name)) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Overlays

ImageOverlay::~ImageOverlay() = default;

// Both corners belong to the rectangle, hence the + 1: X1 = 10 and X2 = 59 give a width of 50. The
// position is relative to the parent, the picture's frame.
void ImageOverlay::place(QWidget* w, const ImageElement& e)
{
    w->resize(e.GetX2() - e.GetX1() + 1, e.GetY2() - e.GetY1() + 1);
    w->move(e.GetX1(), e.GetY1());
}

// The label is made even for an unknown variable and then stays empty. The closing update fills in
// a value before the first step arrives; its argument is ignored. The number of decimals is read
// once, here.
ImageValueOverlay::ImageValueOverlay(FormHost& host, const ImageElement& element, QWidget* frame)
    : xvr(FindVariable(host, element))
{
    if (xvr)
        nfix = xvr->GetNfix();
    label = new QLabel(frame);
    place(label, element);
    update(-1);
}

void ImageValueOverlay::update(int)
{
    if (!xvr)
        return;
    const smpl now = FormSupport::currentSample(xvr->MeasHistory());
    // A negative nfix counts as 0 decimals; with nfix 2, a value of 3.456 shows as "3.46".
    label->setText(QString::number(now.value, 'f', std::max(0, nfix)));
}

QWidget* ImageValueOverlay::widget() const
{
    return label;
}

// The kinds are tested in order and the first match picks the form. With no variable or no
// matching kind plotForm stays null, so callers of widget() must expect null.
ImagePlotOverlay::ImagePlotOverlay(FormHost& host, const ImageElement& element, QWidget* frame)
    : xvr(FindVariable(host, element))
{
    if (!xvr)
        return;
    // A SampleTvr carries the Tvr bit; an Svr gets no plot.
    if (xvr->IsKind(Kind::Mvr))
        plotForm = new MvrPlotForm(host, xvr, 1, frame);
    else if (xvr->IsKind(Kind::Cvr))
        plotForm = new CvrPlotForm(host, xvr, 1, frame);
    else if (xvr->IsKind(Kind::Dvr))
        plotForm = new DvrPlotForm(host, xvr, 1, frame);
    else if (xvr->IsKind(Kind::Tvr) || xvr->IsKind(Kind::Evr))
        plotForm = new TvrPlotForm(host, xvr, 1, frame);
    if (!plotForm)
        return;
    QObject::connect(plotForm, &XvrPlotForm::expandDialog, host.hub(), &FormHostHub::slotExpandDialog);
    QObject::connect(host.hub(), &FormHostHub::userChanged, plotForm, &XvrPlotForm::slotUserChanged);
    // The signal reports later changes of user, so the present level has to be handed over once by
    // hand.
    plotForm->slotUserChanged(host.currentUserLevel());
    place(plotForm, element);
    // A rectangle smaller than the plot form needs would cut its name and
    // state and crowd its numbers: the plot grows from the rectangle's
    // top-left corner to the smallest size it can be read at.
    plotForm->resize(plotForm->size().expandedTo(plotForm->readableSize()));
}

QWidget* ImagePlotOverlay::widget() const
{
    return plotForm;
}

ImageInfoOverlay::ImageInfoOverlay(FormHost& host, const ImageElement& element, QWidget* frame)
{
    // The name reads "application/model/block", and parts left out come back empty. "A/M" selects
    // the model's own parameter set, "A/M/B" the block B inside it.
    const QStringList parts = QString::fromLatin1(element.RawName() ? element.RawName() : "").split(QLatin1Char('/'));
    const QByteArray applName = parts.value(0).toLatin1();
    const QByteArray modelName = parts.value(1).toLatin1();
    const QString blockName = parts.value(2);
    Appl* sys = host.system();
    for (node* a = sys && sys->appls ? sys->appls->First() : nullptr; a; a = a->Next()) {
        auto* appl = dynamic_cast<BaseAppl*>(a);
        if (!appl || !appl->Modls || applName != (a->RawName() ? a->RawName() : ""))
            continue;
        for (node* m = appl->Modls->First(); m; m = m->Next()) {
            auto* params = dynamic_cast<ParamSet*>(m);
            if (!params || !m->IsKind(0x400) || modelName != (m->RawName() ? m->RawName() : ""))
                continue;
            // The last match wins.
            set = blockName.isEmpty() ? params : params->FindBlock(blockName);
        }
    }
    label = new QLabel(frame);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(label, element);
    // Must come after the label is made, since update writes to it. When no set was found the
    // label stays an empty white box.
    update(-1);
}

// Text and tool tip are fetched again on each call, so both follow the parameter set from step to
// step.
void ImageInfoOverlay::update(int)
{
    if (!set)
        return;
    label->setText(set->InfoText());
    label->setToolTip(set->ReportText());
}

QWidget* ImageInfoOverlay::widget() const
{
    return label;
}

// ---------------------------------------------------------------------------
// The form

ImageForm::ImageForm(FormHost& host, const Image& image, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageForm"));
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("toplayout"));
    top->setContentsMargins(3, 3, 3, 3);
    top->setSpacing(0);
    scroll = new QScrollArea(this);
    PlotFormKit::setItemFrame(scroll, false);
    scroll->viewport()->setAutoFillBackground(true);
    top->addWidget(scroll);

    frame = new QFrame;
    // Made before the overlays: siblings created later are stacked above it, so the picture stays
    // in the background.
    picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("picture"));
    // The file is only read; a Windows path is mapped to this platform's.
    // Only a regular file is read (a FIFO would block the window).
    QPixmap pixmap;
    const std::string file = image.GetNativeFileName();
    std::string bytes;
    std::string problem;
    // An empty name is treated like a missing file and gives no log message; other read failures
    // are logged below.
    const InputFile got = file.empty() ? InputFile::Missing : ReadInputFile(file, bytes, problem);
    if (got != InputFile::Read && got != InputFile::Missing) {
        LogScope log;
        LogPrintf("** Image file %s not shown: it %s **\n", file.c_str(), problem.c_str());
    }
    // Data that can't be decoded as an image leaves the picture empty and the frame unsized, but
    // the overlays are still made.
    if (got == InputFile::Read &&
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()))) {
        picture->setPixmap(pixmap);
        picture->resize(pixmap.size());
        frame->resize(pixmap.size());
    }
    // The frame was created without a parent; from here on the scroll area owns it, and the
    // picture and overlay widgets go with it.
    scroll->setWidget(frame);

    for (ImageElement* element : image.GetChildren()) {
        switch (element->LayoutId()) {
        case LayoutKind::ImageXvr: items.emplace_back(new ImageValueOverlay(host, *element, frame)); break;
        case LayoutKind::ImageXvrPlot: items.emplace_back(new ImagePlotOverlay(host, *element, frame)); break;
        case LayoutKind::GenericImageItem: items.emplace_back(new ImageInfoOverlay(host, *element, frame)); break;
        default: break;
        }
    }
    // Large enough for both the hint and the picture. Without a picture the pixmap's size is 0 by
    // 0 and the hint decides.
    const QSize hint = minimumSizeHint();
    resize(std::max(hint.width(), pixmap.width()), std::max(hint.height(), pixmap.height()));

    // The first form keeps the tool-tip font the program had; the last one
    // to close gives it back.
    if (users++ == 0)
        savedToolTipFont = QToolTip::font();
    QToolTip::setFont(QFont(QStringLiteral("Courier")));

    // With this form as the receiver, Qt drops the connection when the form is destroyed. Without
    // a system the overlays keep what they showed at the start.
    if (Appl* sys = host.system())
        connect(sys, &Appl::signalStep, this, &ImageForm::slotUpdate);
}

// Forms may close in any order: the font comes back when the count reaches 0, whichever form is
// the last.
ImageForm::~ImageForm()
{
    if (--users == 0)
        QToolTip::setFont(savedToolTipFont);
}

void ImageForm::slotUpdate(int step)
{
    for (const auto& overlay : items)
        overlay->update(step);
}
