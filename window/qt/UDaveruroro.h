#pragma once

#include "window/FormDesign.h"
#include "window/FormFace.h"
#include "window/FormLogic.h"
#include "window/qt/CaptionLabel.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>

namespace kalmo {

class DirectoryEdit;
class ErrorReporter;
class IniFileStorage;
class WindowPlacement;

// The main window on Qt: the controls at their designed places, drawing what the window's logic tells it and
// handing it the user's input. Everything the window does lives in FormLogic.
class TForm1 : public QWidget, public FormFace {
    Q_OBJECT

public:
    // settings: read by the program entry, which writes it after the window is gone.
    explicit TForm1(IniFileStorage& settings, QWidget* parent = nullptr);
    // FormDestroy: the settings are stored if closing did not, the workers stopped.
    ~TForm1() override;

    QTimer* Ti_Auswertung;
    CaptionLabel* Lbl_TomTomTPfad;
    CaptionLabel* Lbl_PDAConnect;
    CaptionLabel* Label3;
    CaptionLabel* Label4;
    CaptionLabel* Label5;
    DirectoryEdit* CB_DaveruroroPfad;
    CaptionLabel* Lbl_DirChange;
    CaptionLabel* Label7;
    CaptionLabel* Lbl_LastRoute;
    QListWidget* PDAFileCLB;
    QListWidget* PCFilesCLB;
    CaptionLabel* Label9;
    CaptionLabel* Label10;
    QPushButton* Bt_ClrFiles;

    FormLogic& Logic() { return m_logic; }
    // Another start asked for this window: restored if minimised, raised and activated.
    void BringToFront();
    ErrorReporter& Errors() const { return *m_errors; }

    // FormFace
    void SetCaption(Caption label, std::string_view text) override;
    void SetCaptionToolTip(Caption label, std::string_view text) override;
    void SetNoticeVisible(bool visible) override;
    void ShowFolder(std::string_view text) override;
    bool ItemChecked(FileList list, int index) const override;
    void InsertItem(FileList list, int index, std::string_view name) override;
    void RemoveItem(FileList list, int index) override;
    void ClearItems(FileList list) override;
    void ShowError(std::string_view message) override;
    void StartTimer() override;
    Placement GetPlacement() const override;
    void SetPlacement(const Placement& placement) override;
    void SetWindowState(WindowState state) override;
    Screen PrimaryScreen() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    // Every control in its place for the window's size (FormDesign::Place).
    void LayoutControls();
    CaptionLabel* LabelOf(Caption label) const;
    void Browse();
    QListWidget* Box(FileList list) const;

    std::array<QWidget*, FormDesign::ControlCount> m_controls{};
    ErrorReporter* m_errors;
    WindowPlacement* m_placement;
    // Its constructor makes no call to this face, so it may be made before the controls.
    FormLogic m_logic;
};

} // namespace kalmo
