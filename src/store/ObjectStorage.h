#pragma once

#include <QString>

// The object-storage bucket as the rest of the program sees it: download of an object into
// a local file and upload of a local file as an object. The data centre keeps the one
// client (TDataCenter::ObjectStorage); the client itself lives in src/oss.
class TObjectStorage
{
public:
    virtual ~TObjectStorage() = default;
    // Downloads object key into localFile; true when the whole object was written. On
    // failure localFile is left as it was.
    virtual bool GetObject(const QString &key, const QString &localFile) = 0;
    // Uploads localFile as object key; true when the bucket stored it.
    virtual bool PutObject(const QString &localFile, const QString &key) = 0;
    // True when object key exists (a HEAD probe).
    virtual bool ObjectExists(const QString &key) = 0;
};
