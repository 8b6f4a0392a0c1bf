// Asking the drives: the storage property query needs no rights; SMART and
// the SCSI miniport need administrator rights or older drivers.
#include "relay/identity/disk.h"

#include "foundation/owner.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstdio>
#include <cstring>

namespace tarvo::relay {
namespace {

constexpr int kDriveCount = 8;
constexpr int kScsiPortCount = 16;
constexpr int kScsiTargets = 2;
constexpr BYTE kAtaIdentify = 0xEC;
constexpr BYTE kAtapiIdentify = 0xA1;
constexpr BYTE kDriveHeadBase = 0xA0;
constexpr BYTE kDriveHeadSlave = 0x10;
constexpr DWORD kIdentifyBytes = 512;
constexpr DWORD kStorageAnswerSize = 2048;
constexpr DWORD kSmartOutSize = 528;       // out-parameter header, data, one spare byte of ours
constexpr DWORD kSmartBufferOutSize = 545; // the second variant's larger answer
constexpr DWORD kSmartDataAt = 16;         // SENDCMDOUTPARAMS.bBuffer
constexpr DWORD kSmartRequestSize = 32;    // SENDCMDINPARAMS without its buffer byte
constexpr DWORD kSmartRequestSizeFull = 33;
constexpr DWORD kIoctlScsiMiniport = 0x0004D008;
constexpr DWORD kIoctlScsiMiniportIdentify = 0x001B0501;
constexpr DWORD kSrbHeaderLength = 28;
constexpr DWORD kScsiTimeout = 10000;
constexpr DWORD kScsiRequestSize = 60;
constexpr DWORD kScsiAnswerSize = 557;
constexpr DWORD kScsiDataAt = 44;

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

FileHandle OpenDrive(int drive, DWORD access, DWORD share = kShareReadWrite) {
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
    return FileHandle(::CreateFileA(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Decodes an IDENTIFY answer into out: false for a removable drive, which
// the search passes over; true when taken, or rejected with the found flag
// clear.
bool TakeIdentify(const BYTE* data, int position, DiskIdentityRecord& out) {
    std::uint16_t words[kIdentifyWords];
    for (std::size_t i = 0; i < kIdentifyWords; ++i)
        words[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return DecodeIdentify(words, position, out) != IdentifyVerdict::kRemovable;
}

void FillIdentifyRequest(SENDCMDINPARAMS& in, BYTE command, BYTE drive) {
    std::memset(&in, 0, sizeof in);
    in.cBufferSize = kIdentifyBytes;
    in.irDriveRegs.bFeaturesReg = 0;
    in.irDriveRegs.bSectorCountReg = 1;
    in.irDriveRegs.bSectorNumberReg = 1;
    in.irDriveRegs.bCylLowReg = 0;
    in.irDriveRegs.bCylHighReg = 0;
    in.irDriveRegs.bDriveHeadReg = static_cast<BYTE>(kDriveHeadBase | ((drive & 1) ? kDriveHeadSlave : 0));
    in.irDriveRegs.bCommandReg = command;
    in.bDriveNumber = drive;
}

// SMART_RCV_DRIVE_DATA with an IDENTIFY request; the answer's data follows
// its header. Process-wide buffer, as identity calls are one at a time.
BYTE SmartAnswer[kSmartBufferOutSize];

bool SmartIdentify(HANDLE device, BYTE command, BYTE drive, DWORD requestSize, DWORD answerSize) {
    SENDCMDINPARAMS in;
    FillIdentifyRequest(in, command, drive);
    std::memset(SmartAnswer, 0, sizeof SmartAnswer);
    DWORD returned = 0;
    return ::DeviceIoControl(device, SMART_RCV_DRIVE_DATA, &in, requestSize, SmartAnswer, answerSize,
                             &returned, nullptr) &&
           returned >= kSmartDataAt + kIdentifyBytes;
}

bool SmartVersion(HANDLE device, GETVERSIONINPARAMS& version) {
    std::memset(&version, 0, sizeof version);
    DWORD returned = 0;
    return ::DeviceIoControl(device, SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned,
                             nullptr) != 0;
}

std::uint32_t GetDiskIdByStorageQuery(DiskIdentityRecord& out) {
    for (int drive = 0; drive < kDriveCount; ++drive) {
        FileHandle device = OpenDrive(drive, 0);
        if (!device) continue;
        STORAGE_PROPERTY_QUERY query{};
        query.PropertyId = StorageDeviceProperty;
        query.QueryType = PropertyStandardQuery;
        static BYTE answer[kStorageAnswerSize];
        std::memset(answer, 0, sizeof answer);
        DWORD returned = 0;
        if (!::DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer,
                               sizeof answer, &returned, nullptr))
            continue;
        DecodeStorageDescriptor(answer, returned, out);
        return kDiskOk;
    }
    return kDiskNoDrive;
}

std::uint32_t GetDiskIdBySmart(DiskIdentityRecord& out) {
    for (int drive = 0; drive < kDriveCount; ++drive) {
        FileHandle device = OpenDrive(drive, GENERIC_READ | GENERIC_WRITE);
        if (!device) continue;
        GETVERSIONINPARAMS version;
        if (!SmartVersion(device.get(), version) || version.bIDEDeviceMap == 0) continue;
        BYTE command = ((version.bIDEDeviceMap >> drive) & 0x10) ? kAtapiIdentify : kAtaIdentify;
        if (!SmartIdentify(device.get(), command, static_cast<BYTE>(drive), kSmartRequestSize, kSmartOutSize))
            continue;
        if (TakeIdentify(SmartAnswer + kSmartDataAt, (drive % 2) ? 2 : 1, out)) return kDiskOk;
    }
    return kDiskNoDrive;
}

std::uint32_t GetDiskIdBySmartBuffer(DiskIdentityRecord& out) {
    for (int drive = 0; drive < kDriveCount; ++drive) {
        FileHandle device(
            OpenDrive(drive, GENERIC_READ | GENERIC_WRITE, kShareReadWrite | FILE_SHARE_DELETE));
        if (!device) continue;
        GETVERSIONINPARAMS version;
        if (!SmartVersion(device.get(), version)) continue;
        if (!SmartIdentify(device.get(), kAtaIdentify, static_cast<BYTE>(drive), kSmartRequestSizeFull,
                           kSmartBufferOutSize))
            continue;
        if (TakeIdentify(SmartAnswer + kSmartDataAt, 0, out)) return kDiskOk;
    }
    return kDiskNoDrive;
}

std::uint32_t GetDiskIdByScsi(DiskIdentityRecord& out) {
    for (int port = 0; port < kScsiPortCount; ++port) {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\Scsi%d:", port);
        FileHandle device(::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        if (!device) {
            if (::GetLastError() == ERROR_ACCESS_DENIED) continue;
            break;
        }
        for (int target = 0; target < kScsiTargets; ++target) {
            BYTE buffer[kScsiAnswerSize] = {};
            auto* header = reinterpret_cast<SRB_IO_CONTROL*>(buffer);
            header->HeaderLength = kSrbHeaderLength;
            std::memcpy(header->Signature, "SCSIDISK", 8);
            header->Timeout = kScsiTimeout;
            header->ControlCode = kIoctlScsiMiniportIdentify;
            header->Length = kScsiAnswerSize - kSrbHeaderLength;
            auto* in = reinterpret_cast<SENDCMDINPARAMS*>(buffer + kSrbHeaderLength);
            FillIdentifyRequest(*in, kAtaIdentify, static_cast<BYTE>(target));
            DWORD returned = 0;
            if (!::DeviceIoControl(device.get(), kIoctlScsiMiniport, buffer, kScsiRequestSize, buffer,
                                   sizeof buffer, &returned, nullptr) ||
                returned < kScsiDataAt + kIdentifyBytes)
                continue;
            if (TakeIdentify(buffer + kScsiDataAt, target ? 2 : 1, out)) return kDiskOk;
        }
    }
    return kDiskNoScsiPort;
}

} // namespace

const DiskMethods& SystemDiskMethods() {
    static const DiskMethods methods{GetDiskIdByStorageQuery, GetDiskIdBySmart, GetDiskIdBySmartBuffer,
                                     GetDiskIdByScsi};
    return methods;
}

} // namespace tarvo::relay
