#pragma once
// The Qt side of the project explorer: it watches the tree, its viewport
// and its editor and turns their events into the explorer's handlers, and
// holds the explorer's connections, which end with it.

#include <QObject>

#include <functional>

class QMimeData;

namespace pagewright {
class IME;
}

namespace pagewright::shell {

class ProjectExplorer;

class ExplorerEvents final : public QObject {
    Q_OBJECT
public:
    explicit ExplorerEvents(ProjectExplorer& explorer);
    ~ExplorerEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProjectExplorer& explorer_;
};

std::function<Qt::DropAction(QMimeData*)>& explorerDragRunner();
// The program's input-method switcher; null before the application state.
IME* explorerIme();

}  // namespace pagewright::shell
