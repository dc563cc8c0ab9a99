// The default slots of the info and plot groups, which the two-way, trend,
// estimated and lab-sample variable property form bases declare first, in
// this designed order: Return in the free texts and the unit, the
// vertical axis, the precision and autoscale. A base lists them among its
// protected slots with FORMKIT_INFO_PLOT_SLOTS (moc expands the macro like
// the compiler) and defines their default bodies, each printing its
// warning, with FORMKIT_INFO_PLOT_SLOT_BODIES(<base class>).
#pragma once

#define FORMKIT_INFO_PLOT_SLOTS          \
    virtual void slotText1();            \
    virtual void slotText2();            \
    virtual void slotUnit();             \
    virtual void slotPlotMin();          \
    virtual void slotPlotMax();          \
    virtual void slotNfix(int);          \
    virtual void slotAutoscale(bool);

#define FORMKIT_INFO_PLOT_SLOT_BODIES(Form)                                  \
    void Form::slotText1() { notImplemented("slotText1()"); }                \
    void Form::slotText2() { notImplemented("slotText2()"); }                \
    void Form::slotUnit() { notImplemented("slotUnit()"); }                  \
    void Form::slotPlotMin() { notImplemented("slotPlotMin()"); }            \
    void Form::slotPlotMax() { notImplemented("slotPlotMax()"); }            \
    void Form::slotNfix(int) { notImplemented("slotNfix(int)"); }            \
    void Form::slotAutoscale(bool) { notImplemented("slotAutoscale(bool)"); }
