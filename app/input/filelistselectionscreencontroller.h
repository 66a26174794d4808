#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>

class CFileListSelectionModel;

// The file-list selection screen: which of the listed files the user chose (all start chosen).
class CFileListSelectionScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *selectionModel READ selectionModel CONSTANT)
    Q_PROPERTY(QStringList fileList READ fileList WRITE setFileList NOTIFY fileListChanged)

public:
    explicit CFileListSelectionScreenController(QObject *parent = nullptr);
    ~CFileListSelectionScreenController() override;

    QAbstractListModel *selectionModel() const;
    QStringList fileList() const;
    // Sets the list and selects every row, also when the list is the same.
    void setFileList(const QStringList &files);

    Q_INVOKABLE QStringList querySelectedFiles() const;
    Q_INVOKABLE QStringList queryDeselectedFiles() const;

signals:
    void fileListChanged();

private:
    CFileListSelectionModel *m_model = nullptr;
};
