// A display group as the main window keeps it: its menu id, its history
// length and the configuration object it saves. The display groups build
// on this class; until then the window's group list stays empty unless a
// caller (a test) fills it.
#pragma once

class DisplayGroup;

class GuiGroup {
public:
    GuiGroup(int menuId, int histLength) : id(menuId), hist(histLength) {}
    virtual ~GuiGroup() = default;
    GuiGroup(const GuiGroup&) = delete;
    GuiGroup& operator=(const GuiGroup&) = delete;

    int menuId() const { return id; }
    // Samples of history its plots show; 0 or less: the system's "Nhist=".
    int histLength() const { return hist; }
    void setHistLength(int n) { hist = n; }
    // The group's layout as a configuration object, for the save files; the
    // caller owns it. Null when the group has nothing to save.
    virtual DisplayGroup* writeConfig() { return nullptr; }

private:
    int id;
    int hist;
};
