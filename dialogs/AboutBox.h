#pragma once

#include "dialogs/InfoWindowContent.h"

#include <QWidget>

class CenterPictCanvas;
class QLabel;
class QWebEngineView;

// The ordinary window that shows what the program is: the magazine logo, the version with the build date,
// the author logo, the application icon and the Markdown licence page. It is built once per opening; a
// mouse press in it or its close button closes and destroys it.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(InfoWindowContent content = InfoWindowContent::shipped(), QWidget* parent = nullptr);

    // The open About box, or a new one.
    static AboutBox* instance();
    // Shows the About box without waiting; an open one comes to the front as it is.
    static void showAbout();

    QLabel* versionLabel() const { return Label2; }
    CenterPictCanvas* magazineLogoCanvas() const { return Canvas1; }
    CenterPictCanvas* authorLogoCanvas() const { return Canvas3; }
    CenterPictCanvas* iconCanvas() const { return Canvas2; }
    QWebEngineView* licenceView() const { return HTMLViewer1; }
    // The page the licence view was given.
    QString licenceHtml() const { return licence; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CenterPictCanvas* Canvas1;
    QLabel* Label2;
    CenterPictCanvas* Canvas3;
    CenterPictCanvas* Canvas2;
    QWebEngineView* HTMLViewer1;
    QString licence;
};
