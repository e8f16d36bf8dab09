#pragma once

#include "oss/CloudOss.h"

class TDataCenter;
class TServerLink;
struct TBucketAccess;

// The client's configuration for a bucket: its address (the Host header taken from it), its
// name and key pair, and the authorities trusted for HTTPS.
TCloudOssConfig CloudOssConfig(const TBucketAccess &access, const QString &caFile);

// Gives the data centre the factory of its one object-storage client: on the first
// ObjectStorage() call it starts the link's embedded server when that is the one in use
// and makes a TCloudOss from the link's bucket (settings section "Server", or the embedded
// server's bucket and key pair). No client is made while the bucket lacks an address or a
// key pair; the next call tries again. The link must outlive the data centre's client.
void InstallObjectStorage(TDataCenter &centre, TServerLink &link);
