// The picture of a plant in a display group ("Image:"): the picture file in
// a scroll area with live engine data over it at configured rectangles
// (picture pixels): a variable's value ("ImageXvr:"), a small trend plot of
// a variable ("ImageXvrPlot:") and a model block's information text with its
// report as tool tip ("GenericImageItem:"). Values and texts follow every
// step; the plots refresh themselves.
//
// While any image form lives, the program's tool tips use "Courier" (the
// reports are laid out in columns); the font before the first form comes
// back when the last one closes.
#pragma once

#include <QFont>
#include <QWidget>
#include <memory>
#include <vector>

class FormHost;
class Image;
class ImageElement;
class ParamSet;
class QFrame;
class QLabel;
class QScrollArea;
class Xvr;
class XvrPlotForm;

// One overlay on the picture; its widget is a child of the picture frame.
// The overlays find their engine objects in the system the host shows.
class ImageOverlay {
public:
    virtual ~ImageOverlay();
    // Refreshes the overlay for the step (-1: when it is built).
    virtual void update(int step) = 0;
    // The overlay's widget (null when it has none).
    virtual QWidget* widget() const = 0;

protected:
    // Places w over the element's rectangle (right and bottom included).
    static void place(QWidget* w, const ImageElement& element);
};

// The current measurement of a variable with the Nfix it had when built.
class ImageValueOverlay : public ImageOverlay {
public:
    ImageValueOverlay(FormHost& host, const ImageElement& element, QWidget* frame);
    void update(int step) override;
    QWidget* widget() const override;
    Xvr* variable() const { return xvr; }

private:
    Xvr* xvr = nullptr;
    QLabel* label = nullptr;
    int nfix = 0;
};

// The trend plot of a variable by its kind (none for an Svr).
class ImagePlotOverlay : public ImageOverlay {
public:
    ImagePlotOverlay(FormHost& host, const ImageElement& element, QWidget* frame);
    void update(int) override {}
    QWidget* widget() const override;
    XvrPlotForm* plot() const { return plotForm; }

private:
    Xvr* xvr = nullptr;
    XvrPlotForm* plotForm = nullptr;
};

// The information text of a model block ("application/model[/block]"),
// its report as tool tip.
class ImageInfoOverlay : public ImageOverlay {
public:
    ImageInfoOverlay(FormHost& host, const ImageElement& element, QWidget* frame);
    void update(int step) override;
    QWidget* widget() const override;
    ParamSet* block() const { return set; }

private:
    ParamSet* set = nullptr;
    QLabel* label = nullptr;
};

class ImageForm : public QWidget {
    Q_OBJECT
public:
    // Reads the picture (its Windows path mapped to this platform's) and
    // builds one overlay per element; the layout object is only read.
    // host: the window the form is shown in.
    ImageForm(FormHost& host, const Image& image, QWidget* parent = nullptr);
    ~ImageForm() override;

    const std::vector<std::unique_ptr<ImageOverlay>>& overlays() const { return items; }
    QLabel* pictureLabel() const { return picture; }
    QFrame* pictureFrame() const { return frame; }
    QScrollArea* scrollArea() const { return scroll; }
    // Image forms alive now.
    static int liveForms() { return users; }

public slots:
    void slotUpdate(int step);

private:
    QScrollArea* scroll = nullptr;
    QFrame* frame = nullptr;
    QLabel* picture = nullptr;
    std::vector<std::unique_ptr<ImageOverlay>> items;

    static int users;
    static QFont savedToolTipFont;
};
