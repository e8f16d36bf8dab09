/*
 * Builds the cloud object-storage client for the data centre from the server link's bucket by
 * copying its address, name, key pair and the link's CA file into the client's configuration.
 */
#include "oss/ObjectStorage.h"

#include "store/DataCenter.h"
#include "sync/ServerLink.h"

TCloudOssConfig CloudOssConfig(const TBucketAccess &access, const QString &caFile)
{
    TCloudOssConfig config;
    config.BaseUrl = access.Url;
    config.Bucket = access.Name;
    config.AccessKeyId = access.KeyId;
    config.AccessKeySecret = access.Secret;
    config.CaFile = caFile;
    return config;
}

void InstallObjectStorage(TDataCenter &centre, TServerLink &link)
{
    // The lambda holds the link by reference, and a link that fails to start also yields no client
    // rather than an error.
    centre.SetObjectStorageFactory([&link]() -> std::unique_ptr<TObjectStorage> {
        if (!link.Start())
            return nullptr;
        const TBucketAccess access = link.Bucket();
        if (!access.IsComplete())
            return nullptr;
        return std::make_unique<TCloudOss>(CloudOssConfig(access, link.CaFile()));
    });
}
