#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>

class CFileListSelectionModel;

// The file-list selection screen: which of the listed files the user chose. All start chosen but
// the unchecked files; rows may show other names than the files' own.
class CFileListSelectionScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *selectionModel READ selectionModel CONSTANT)
    Q_PROPERTY(QStringList fileList READ fileList WRITE setFileList NOTIFY fileListChanged)
    Q_PROPERTY(QStringList shownNames READ shownNames WRITE setShownNames NOTIFY shownNamesChanged)
    Q_PROPERTY(QStringList uncheckedFiles READ uncheckedFiles WRITE setUncheckedFiles NOTIFY uncheckedFilesChanged)

public:
    explicit CFileListSelectionScreenController(QObject *parent = nullptr);
    ~CFileListSelectionScreenController() override;

    QAbstractListModel *selectionModel() const;
    QStringList fileList() const;
    // Sets the list and selects every row but those of the unchecked files, also when the list is
    // the same.
    void setFileList(const QStringList &files);
    QStringList shownNames() const;
    void setShownNames(const QStringList &names);
    QStringList uncheckedFiles() const { return m_unchecked; }
    // Files that start unchosen (the selection starts anew).
    void setUncheckedFiles(const QStringList &files);

    Q_INVOKABLE QStringList querySelectedFiles() const;
    Q_INVOKABLE QStringList queryDeselectedFiles() const;

signals:
    void fileListChanged();
    void shownNamesChanged();
    void uncheckedFilesChanged();

private:
    void selectInitially();

    CFileListSelectionModel *m_model = nullptr;
    QStringList m_unchecked;
};
