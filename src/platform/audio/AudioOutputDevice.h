#pragma once

#include <QString>

// One output of the sound server: the stable name it is stored and asked for by, and the name
// people read (the server's description of it).
struct AudioOutputDevice {
    QString name;
    QString description;

    bool operator==(const AudioOutputDevice&) const = default;
};
