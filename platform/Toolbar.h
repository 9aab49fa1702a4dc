#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"

class QAction;
class QIcon;
class QImage;
class QToolBar;
class QWidget;

namespace platform {

class TBitmap;

// Pictures addressed by index, shared by toolbar buttons and menu items.
class PLATFORM_API TImageList : public TObject {
public:
    // Out of line: the images' type is complete only in the source.
    explicit TImageList(int width = 16, int height = 16);
    ~TImageList() override;
    int add(const QImage& image);
    // Pixels of the transparent colour are left out (clNone: none).
    int add(const TBitmap& bitmap, TColor transparent = clNone);
    // Loads a picture file; -1 when it cannot be read.
    int addFile(const std::string& path);
    int count() const { return static_cast<int>(images_.size()); }
    QIcon icon(int index) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    std::vector<std::unique_ptr<QImage>> images_;
};

class TToolbar;

enum class TToolItemKind { Button, Separator, Label, Edit, ComboBox, SpinEdit };
enum class TDisplayMode { Default, ImageAndText, TextOnly, ImageOnly };

// One item of a toolbar. Buttons click, check and form radio groups; the other kinds carry
// a text or a number.
class PLATFORM_API TToolItem : public TObject {
public:
    ~TToolItem() override;
    TToolbar* toolbar() const { return toolbar_; }
    TToolItemKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& c);
    const std::string& hint() const { return hint_; }
    void setHint(const std::string& h);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    std::intptr_t tag() const { return tag_; }
    void setTag(std::intptr_t t) { tag_ = t; }

    // Buttons.
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int i);
    TDisplayMode displayMode() const { return displayMode_; }
    void setDisplayMode(TDisplayMode m);
    bool checked() const { return checked_; }
    // Checking a button of a radio group releases the others of its group.
    void setChecked(bool c);
    // Buttons with the same group index above 0 form a radio group.
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int g) { groupIndex_ = g; }
    // A click toggles the checked state (in a group: checks it).
    bool autoCheck = false;
    // The user clicks the item: checks it when auto-check, then OnClick (nothing when
    // hidden or disabled).
    void click();
    TNotifyEvent OnClick;

    // Edit, combo box and spin edit.
    std::string text() const;
    void setText(const std::string& t);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r);
    int editWidth() const { return editWidth_; }
    void setEditWidth(int w);
    // Combo box entries.
    void setItems(const std::vector<std::string>& items);
    std::vector<std::string> items() const;
    int itemIndex() const;
    void setItemIndex(int i);
    // Spin edit.
    int value() const;
    void setValue(int v);
    void setRange(int minValue, int maxValue);
    TNotifyEvent OnChange;

    QWidget* editor() const { return editor_; }

private:
    friend class TToolbar;
    TToolItem(TToolbar* toolbar, TToolItemKind kind);
    void sync();
    TToolbar* toolbar_;
    TToolItemKind kind_;
    std::string name_, caption_, hint_;
    bool visible_ = true, enabled_ = true, checked_ = false, readOnly_ = false;
    std::intptr_t tag_ = 0;
    int imageIndex_ = -1;
    int groupIndex_ = 0;
    int editWidth_ = 64;
    TDisplayMode displayMode_ = TDisplayMode::Default;
    QAction* action_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* label_ = nullptr;
};

// A strip at the top of a window that holds toolbars.
class PLATFORM_API TDock : public TWinControl {
public:
    explicit TDock(TWinControl* parent);
    bool allowDrag = false;
    void realign() override;
};

class PLATFORM_API TToolbar : public TWinControl {
public:
    // Usually on a dock, which it fills in width.
    explicit TToolbar(TWinControl* parent);
    ~TToolbar() override;

    TToolItem* addButton(const std::string& caption = {});
    TToolItem* addSeparator();
    TToolItem* addLabel(const std::string& caption);
    TToolItem* addEdit(const std::string& caption = {}, int width = 64);
    TToolItem* addComboBox(const std::vector<std::string>& items = {}, int width = 80);
    TToolItem* addSpinEdit(int minValue = 0, int maxValue = 100, int width = 64);
    int itemCount() const { return static_cast<int>(items_.size()); }
    TToolItem* item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TToolItem* findItem(const std::string& name) const;

    TImageList* images() const { return images_; }
    void setImages(TImageList* images);
    bool fullSize = true;
    bool floating = false;
    bool dragHandle = false;

    QToolBar* qtoolbar() const { return bar_; }

private:
    friend class TToolItem;
    TToolItem* addItem(TToolItemKind kind);
    void releaseGroup(TToolItem* except);
    std::vector<std::unique_ptr<TToolItem>> items_;
    TImageList* images_ = nullptr;
    QToolBar* bar_;
};

}  // namespace platform
