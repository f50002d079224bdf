// A window for end-to-end checks that drags files as a file manager does (XDND, text/uri-list):
// pressing a button on it and moving starts a drag of the files it was given.
// Usage: drag_source X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {
class Source : public QWidget {
public:
    explicit Source(QList<QUrl> files) : files_(std::move(files)) {
        setWindowTitle("drag source");
        setStyleSheet("background: #4060c0");
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton) || dragging_) return;
        dragging_ = true;
        auto* data = new QMimeData;
        data->setUrls(files_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        dragging_ = false;
    }

private:
    QList<QUrl> files_;
    bool dragging_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) return 2;
    QList<QUrl> files;
    for (int i = 3; i < argc; ++i) files.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    Source source(files);
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 120, 120);
    source.show();
    return app.exec();
}
