#include "lighting/CLLightingRig.h"

#include "common/PlatformHelpers.h"
#include "lighting/image/EquirectangularProjection.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageColourAdjust.h"
#include "lighting/image/RecentResults.h"
#include "scene/ShadowLight.h"

#define CL_HPP_ENABLE_EXCEPTIONS
#include <CL/opencl.hpp>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ka {

namespace {

constexpr int kRigWidth = LightMapProcessor::kWidth;
constexpr int kRigHeight = LightMapProcessor::kHeight;
constexpr double kRigDegrees = 3.14159265358979323846 / 180.0;
constexpr const char* kBuildOptions =
    "-DAPPLE -cl-single-precision-constant -cl-denorms-are-zero -cl-fast-relaxed-math -Werror";
// A light picture is a square of its larger side; beyond this it would only cost memory.
constexpr int kMaxLightSize = 4096;
// Wider kernels only wrap round the half-size map again and again.
constexpr float kMaxSigma = 1000.0f;

struct ClFoundDevice
{
    cl::Platform platform;
    cl::Device device;
};

// Every device of every platform; platforms without devices are passed over.
std::vector<ClFoundDevice> ClAllDevices()
{
    std::vector<ClFoundDevice> found;
    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    for (const cl::Platform& platform : platforms) {
        std::vector<cl::Device> devices;
        try {
            platform.getDevices(CL_DEVICE_TYPE_ALL, &devices);
        } catch (const cl::Error&) {
            continue;
        }
        for (const cl::Device& device : devices)
            found.push_back({platform, device});
    }
    return found;
}

bool VendorLacksIntel(const cl::Device& device)
{
    return !QString::fromStdString(device.getInfo<CL_DEVICE_VENDOR>()).toUpper().contains(QLatin1String("INTEL"));
}

// Among the devices of one kind: a non-Intel device beats an Intel one, then the larger memory;
// on a tie the earlier device stays.
bool ClBetter(const cl::Device& candidate, const cl::Device& current)
{
    const bool candidateLacks = VendorLacksIntel(candidate), currentLacks = VendorLacksIntel(current);
    if (candidateLacks != currentLacks)
        return candidateLacks;
    return candidate.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>() > current.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>();
}

bool ClDevicesAsked(const char* value)
{
    return qEnvironmentVariable("ZUNO_OPENCL").compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

// The GPU ranking first, then any other device but the processor's own: an OpenCL driver for
// the processor (pocl) runs the kernels on the same cores as the rig's processor path, several
// times slower, so such a device ranks below that path and is taken only when ZUNO_OPENCL=cpu
// asks for it (the tests that hold both paths to the same pixels).
cl::Context ClCreateContext()
{
    try {
        if (ClDevicesAsked("none"))
            return cl::Context();
        const bool cpuAllowed = ClDevicesAsked("cpu");
        const std::vector<ClFoundDevice> devices = ClAllDevices();
        const ClFoundDevice* chosen = nullptr;
        for (const int rank : {0, 1, 2}) {
            for (const ClFoundDevice& found : devices) {
                const cl_device_type type = found.device.getInfo<CL_DEVICE_TYPE>();
                const int own = (type & CL_DEVICE_TYPE_GPU) ? 0 : (type & CL_DEVICE_TYPE_CPU) ? 2 : 1;
                if (own == rank && (rank < 2 || cpuAllowed) && (!chosen || ClBetter(found.device, chosen->device)))
                    chosen = &found;
            }
            if (chosen)
                break;
        }
        if (!chosen)
            return cl::Context();
        MacLog("Choosing %s device", chosen->device.getInfo<CL_DEVICE_VENDOR>().c_str());
        cl_context_properties properties[] = {CL_CONTEXT_PLATFORM,
                                              reinterpret_cast<cl_context_properties>(chosen->platform()), 0};
        return cl::Context(chosen->device, properties);
    } catch (const cl::Error& e) {
        MacLog("Error %s, %s, %d", "CreateContext", e.what(), e.err());
        return cl::Context();
    }
}

cl::Program ClBuildProgram(const cl::Context& context)
{
    QByteArray text;
    QFile file(QStringLiteral(":/resource/litmap.cl"));
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    while (text.endsWith('\0'))
        text.chop(1);
    cl::Program::Sources lines;
    for (const QByteArray& line : text.split('\n'))
        lines.push_back(QByteArray(line).replace('\r', "").toStdString() + "\n");
    cl::Program program(context, lines);
    try {
        program.build(kBuildOptions);
    } catch (const cl::Error&) {
        MacLog("Error compiling program");
        const auto devices = context.getInfo<CL_CONTEXT_DEVICES>();
        if (!devices.empty()) {
            const QString log = QString::fromStdString(program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(devices.front()));
            for (const QString& line : log.split(QLatin1Char('\n')))
                MacLog("\t%s", qUtf8Printable(line));
        }
        return cl::Program();
    }
    return program;
}

QString ClDeviceVendor(const cl::Context& context)
{
    if (!context())
        return QStringLiteral("No Device");
    const auto devices = context.getInfo<CL_CONTEXT_DEVICES>();
    return devices.empty() ? QStringLiteral("No Device") : QString::fromStdString(devices.front().getInfo<CL_DEVICE_VENDOR>());
}

cl::array<cl::size_type, 3> ClRegion(int width, int height)
{
    return {cl::size_type(width), cl::size_type(height), 1};
}

cl::array<cl::size_type, 3> ClOrigin()
{
    return {0, 0, 0};
}

// A run of the rig: the same inputs on the same path give the same maps. Every new document's
// lighting editor renders the default environment, and an edit undone comes back to the inputs of
// a moment ago: the last two runs' maps are kept.
struct RigRun
{
    bool device;
    LightMapInputs inputs;
    bool operator==(const RigRun& other) const { return device == other.device && inputs == other.inputs; }
};

struct RigMaps
{
    QImage display;
    FloatImage hdr;
};

RecentResults<RigRun, RigMaps>& MadeRigMaps()
{
    static RecentResults<RigRun, RigMaps> made(2, qint64(96) << 20);
    return made;
}

void KeepRigMaps(const RigRun& run, const QImage& display, const FloatImage& hdr)
{
    const qint64 hdrBytes = qint64(hdr.Size().width()) * hdr.Size().height() * hdr.Channels() * qint64(sizeof(float));
    MadeRigMaps().Keep(run, {display, hdr}, display.sizeInBytes() + hdrBytes);
}

} // namespace

struct CLLightingRig::Device
{
    cl::Context context;
    cl::CommandQueue queue;
    cl::Program program;
    cl::Image2D ldr;
    cl::Image2D hdr;
    cl::Image2D background;
    cl::Buffer lightPixels;
    cl::Buffer lightRecords;
    cl::Kernel applyLightToHDR;
    cl::Buffer colourMatrix;
    cl::Kernel applyColourMatrix;
    cl::Buffer dynamicRangeTable;
    cl::Kernel applyDynamicRange;
    cl::Kernel applyBackgroundOnlyToHDR;
    cl::Kernel scaleImage;
    cl::Buffer blurWeights;
    cl::Image2D halfA;
    cl::Image2D halfB;
    cl::Kernel hGaussian;
    cl::Kernel vGaussian;
    cl::Kernel hdrToLdrBgra;
    cl::Buffer displayCurve;
    cl::Buffer longitudes;
    cl::Buffer latitudes;
    cl::Buffer hdr3;
    cl::Kernel hdr4ToHdr3;
    int recordCount = 0;
};

CLLightingRig::CLLightingRig()
{
    m_inputs.background = QImage(kRigWidth, kRigHeight, QImage::Format_ARGB32);
    m_inputs.background.fill(0);
    try {
        BuildDevice();
    } catch (const cl::Error& e) {
        QString report = QStringLiteral("OpenCl Error %1\n").arg(QStringLiteral("%1 %2").arg(QString::fromUtf8(e.what())).arg(e.err()));
        try {
            report += QStringLiteral("Selected device : %1\n").arg(ClDeviceVendor(m_device ? m_device->context : cl::Context()));
        } catch (const cl::Error&) {
            report += QStringLiteral("Selected device : No Device\n");
        }
        try {
            for (const ClFoundDevice& found : ClAllDevices())
                report += QStringLiteral("Vendor %1, Global mem %2\n")
                              .arg(QString::fromStdString(found.device.getInfo<CL_DEVICE_VENDOR>()))
                              .arg(qulonglong(found.device.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>()));
        } catch (const cl::Error&) {
        }
        m_failureReport = report;
        MacLog("%s opencl exception : %s, %d", "CLLightingRig", e.what(), e.err());
        m_device.reset();
    }
    m_initialised = true;
}

CLLightingRig::~CLLightingRig() = default;

void CLLightingRig::BuildDevice()
{
    m_device = std::make_unique<Device>();
    Device& d = *m_device;
    d.context = ClCreateContext();
    if (!d.context())
        throw cl::Error(CL_DEVICE_NOT_FOUND, "clCreateContext");
    d.program = ClBuildProgram(d.context);
    if (!d.program())
        throw cl::Error(CL_BUILD_PROGRAM_FAILURE, "clBuildProgram");
    d.applyLightToHDR = cl::Kernel(d.program, "applyLightToHDR");
    d.applyBackgroundOnlyToHDR = cl::Kernel(d.program, "applyBackgroundOnlyToHDR");
    d.scaleImage = cl::Kernel(d.program, "ScaleImage");
    d.hGaussian = cl::Kernel(d.program, "hGaussian");
    d.vGaussian = cl::Kernel(d.program, "vGaussian");
    d.applyColourMatrix = cl::Kernel(d.program, "applyColourMatrix");
    d.applyDynamicRange = cl::Kernel(d.program, "applyDynamicRange");
    d.hdr4ToHdr3 = cl::Kernel(d.program, "HDR4ToHDR3");
    d.hdrToLdrBgra = cl::Kernel(d.program, "HDRToLDR_BGRA");

    // Half floats keep the intermediate images small; a device without them gets float images.
    std::vector<cl::ImageFormat> formats;
    d.context.getSupportedImageFormats(CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D, &formats);
    const bool half = std::any_of(formats.begin(), formats.end(), [](const cl::ImageFormat& f) {
        return f.image_channel_order == CL_RGBA && f.image_channel_data_type == CL_HALF_FLOAT;
    });
    const cl::ImageFormat hdrFormat(CL_RGBA, half ? CL_HALF_FLOAT : CL_FLOAT);
    const cl::ImageFormat byteFormat(CL_RGBA, CL_UNORM_INT8);
    d.ldr = cl::Image2D(d.context, CL_MEM_WRITE_ONLY | CL_MEM_HOST_READ_ONLY, byteFormat, kRigWidth, kRigHeight);
    d.hdr = cl::Image2D(d.context, CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, hdrFormat, kRigWidth, kRigHeight);
    d.halfA = cl::Image2D(d.context, CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, hdrFormat, kRigWidth / 2, kRigHeight / 2);
    d.halfB = cl::Image2D(d.context, CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, hdrFormat, kRigWidth / 2, kRigHeight / 2);
    d.background = cl::Image2D(d.context, CL_MEM_READ_ONLY | CL_MEM_HOST_WRITE_ONLY, byteFormat, kRigWidth, kRigHeight);
    d.colourMatrix = cl::Buffer(d.context, CL_MEM_READ_ONLY, sizeof(m_inputs.colourMatrix));
    d.hdr3 = cl::Buffer(d.context, CL_MEM_WRITE_ONLY | CL_MEM_HOST_READ_ONLY, size_t(kRigWidth) * kRigHeight * 3 * sizeof(float));

    const auto tableBuffer = [&d](const auto& table) {
        return cl::Buffer(d.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, table.size() * sizeof(table[0]),
                          const_cast<void*>(static_cast<const void*>(table.data())));
    };
    d.longitudes = tableBuffer(LightMapProcessor::LongitudeTable());
    d.latitudes = tableBuffer(LightMapProcessor::LatitudeTable());
    d.displayCurve = tableBuffer(LightMapProcessor::DisplayCurve());
    d.applyLightToHDR.setArg(0, d.background);
    d.applyLightToHDR.setArg(4, d.hdr);
    d.applyLightToHDR.setArg(5, d.longitudes);
    d.applyLightToHDR.setArg(6, d.latitudes);
    d.applyBackgroundOnlyToHDR.setArg(0, d.background);
    d.applyBackgroundOnlyToHDR.setArg(1, d.hdr);
    d.applyColourMatrix.setArg(0, d.hdr);
    d.applyColourMatrix.setArg(1, d.colourMatrix);
    d.applyColourMatrix.setArg(2, d.hdr);
    d.applyDynamicRange.setArg(0, d.hdr);
    d.applyDynamicRange.setArg(2, d.hdr);
    const cl_float2 normaliser = {{1.0f / float(kRigWidth / 2), 1.0f / float(kRigHeight / 2)}};
    d.hGaussian.setArg(2, normaliser);
    d.hGaussian.setArg(3, d.halfA);
    d.hGaussian.setArg(4, d.halfB);
    d.vGaussian.setArg(2, normaliser);
    d.vGaussian.setArg(3, d.halfB);
    d.vGaussian.setArg(4, d.halfA);
    d.hdr4ToHdr3.setArg(0, d.hdr);
    d.hdr4ToHdr3.setArg(1, d.hdr3);
    d.hdrToLdrBgra.setArg(0, d.hdr);
    d.hdrToLdrBgra.setArg(2, d.displayCurve);
    d.hdrToLdrBgra.setArg(3, cl_int(LightMapProcessor::kDisplayCurveSize));
    d.hdrToLdrBgra.setArg(4, d.ldr);

    d.queue = cl::CommandQueue(d.context, d.context.getInfo<CL_CONTEXT_DEVICES>().front(), 0);
    const cl_float4 clear = {{0.0f, 0.0f, 0.0f, 0.0f}};
    d.queue.enqueueFillImage(d.background, clear, ClOrigin(), ClRegion(kRigWidth, kRigHeight));
    d.queue.finish();
}

bool CLLightingRig::UsesDevice() const
{
    return m_device != nullptr;
}

void CLLightingRig::SetBackground(const QImage& picture)
{
    if (!m_initialised || picture.isNull())
        return;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    if (m_device) {
        Device& d = *m_device;
        d.background = cl::Image2D(d.context, CL_MEM_READ_ONLY | CL_MEM_HOST_WRITE_ONLY,
                                   cl::ImageFormat(CL_RGBA, CL_UNORM_INT8), size_t(argb.width()), size_t(argb.height()));
        d.applyLightToHDR.setArg(0, d.background);
        d.applyBackgroundOnlyToHDR.setArg(0, d.background);
        d.queue.enqueueWriteImage(d.background, CL_TRUE, ClOrigin(), ClRegion(argb.width(), argb.height()),
                                  size_t(argb.bytesPerLine()), 0, const_cast<uchar*>(argb.constBits()));
    }
    m_inputs.background = argb;
}

void CLLightingRig::SetLights(const QVector<ShadowLight>& lights)
{
    if (!m_initialised)
        return;
    QVector<LightData> records;
    QVector<int> layout{int(lights.size())};
    quint64 total = 0;
    for (const ShadowLight& light : lights) {
        double m[9];
        YawPitchRollMatrix(light.horizPos * kRigDegrees, light.vertPos * kRigDegrees, light.rotation * kRigDegrees, m);
        LightData record{};
        for (int i = 0; i < 9; ++i)
            record.lRotationMat[i] = float(m[i]);
        const int size = std::clamp(std::max(light.width, light.height), 1, kMaxLightSize);
        record.lWidth = record.lHeight = size;
        record.lNumColours = 4;
        record.lAperture = float(light.aperture * kRigDegrees);
        record.lPixelSize = 2.0f * std::tan(record.lAperture * 0.5f) / float(size);
        record.lPower = light.power < 1 ? 1 : light.power;
        record.lDataOffset = quint32(total / 4);
        total += quint64(size) * quint64(size) * 4;
        records.append(record);
        layout.append(size);
    }
    if (m_device && !records.isEmpty()) {
        Device& d = *m_device;
        if (records.size() != d.recordCount) {
            d.lightRecords = cl::Buffer(d.context, CL_MEM_READ_ONLY | CL_MEM_HOST_WRITE_ONLY,
                                        size_t(records.size()) * sizeof(LightData));
            d.applyLightToHDR.setArg(1, cl_int(records.size()));
            d.applyLightToHDR.setArg(3, d.lightRecords);
            d.recordCount = records.size();
        }
        d.queue.enqueueWriteBuffer(d.lightRecords, CL_TRUE, 0, size_t(records.size()) * sizeof(LightData),
                                   records.constData());
    }
    m_inputs.lights = records;
    m_picturesMatch = layout == m_pictureLayout;
    m_inputs.backgroundOnly = records.isEmpty() || !m_picturesMatch;
}

void CLLightingRig::SetLightImages(const QVector<QImage>& pictures)
{
    if (!m_initialised || pictures.isEmpty() || m_inputs.lights.isEmpty())
        return;
    const QVector<LightData>& records = m_inputs.lights;
    if (pictures.size() < records.size()) {
        MacLog("CLLightingRig: %d light pictures for %d lights; the lights are left out", int(pictures.size()),
               int(records.size()));
        m_picturesMatch = false;
        m_inputs.backgroundOnly = true;
        return;
    }
    const LightData& last = records.back();
    const qsizetype total = qsizetype(last.lDataOffset) * 4 + qsizetype(last.lWidth) * last.lHeight * 4;
    QByteArray bytes(total, char(128));
    QVector<int> layout{int(records.size())};
    for (int i = 0; i < records.size(); ++i) {
        const int size = records[i].lWidth;
        layout.append(size);
        QImage picture;
        if (pictures[i].size() == QSize(size, size))
            picture = pictures[i].convertToFormat(QImage::Format_ARGB32);
        else if (!pictures[i].isNull())
            picture = pictures[i]
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32);
        if (picture.size() != QSize(size, size))
            continue;
        char* target = bytes.data() + qsizetype(records[i].lDataOffset) * 4;
        for (int row = 0; row < size; ++row)
            std::memcpy(target + qsizetype(row) * size * 4, picture.constScanLine(row), size_t(size) * 4);
    }
    if (m_device) {
        Device& d = *m_device;
        d.lightPixels = cl::Buffer(d.context, CL_MEM_READ_ONLY | CL_MEM_HOST_WRITE_ONLY, size_t(bytes.size()));
        d.applyLightToHDR.setArg(2, d.lightPixels);
        d.queue.enqueueWriteBuffer(d.lightPixels, CL_TRUE, 0, size_t(bytes.size()), bytes.constData());
    }
    m_inputs.lightPixels = bytes;
    m_pictureLayout = layout;
    m_picturesMatch = true;
    m_inputs.backgroundOnly = false;
}

void CLLightingRig::SetColourAdjustment(float contrast, float brightness, float saturation)
{
    if (!m_initialised)
        return;
    m_inputs.colourMatrixOn = false;
    if (brightness == 0.0f && contrast == 1.0f && saturation == 1.0f)
        return;
    ImageColourAdjust adjust;
    adjust.brightness(brightness);
    adjust.contrast(contrast);
    adjust.saturation(saturation);
    for (int row = 0; row < 3; ++row) {
        m_inputs.colourMatrix[row * 4 + 0] = adjust.at(row, 0);
        m_inputs.colourMatrix[row * 4 + 1] = adjust.at(row, 1);
        m_inputs.colourMatrix[row * 4 + 2] = adjust.at(row, 2);
        m_inputs.colourMatrix[row * 4 + 3] = adjust.at(row, 4);
    }
    if (m_device) {
        Device& d = *m_device;
        void* mapped = d.queue.enqueueMapBuffer(d.colourMatrix, CL_TRUE, CL_MAP_WRITE, 0, sizeof(m_inputs.colourMatrix));
        std::memcpy(mapped, m_inputs.colourMatrix, sizeof(m_inputs.colourMatrix));
        d.queue.enqueueUnmapMemObject(d.colourMatrix, mapped);
    }
    m_inputs.colourMatrixOn = true;
}

QVector<float> CLLightingRig::GaussianWeights(float sigma)
{
    if (!(sigma > 0.00001f))
        return {1.0f};
    sigma = std::min(sigma, kMaxSigma);
    int count = int(std::ceil(6.5 * double(sigma)));
    if (count % 2 == 0)
        ++count;
    if (count == 1)
        return {1.0f};
    QVector<float> weights;
    weights.reserve(count);
    double sum = 0.0;
    for (int k = -(count / 2); k <= count / 2; ++k) {
        const float w = float(std::exp(-double(k) * k / (2.0 * double(sigma) * sigma)) / (double(sigma) * 2.5066282746310002));
        weights.append(w);
        sum += w;
    }
    for (float& w : weights)
        w = float(w / sum);
    return weights;
}

void CLLightingRig::SetBlur(float sigma, bool on)
{
    if (!m_initialised)
        return;
    m_inputs.blurOn = false;
    if (!on)
        return;
    const QVector<float> weights = GaussianWeights(sigma);
    if (m_device) {
        Device& d = *m_device;
        d.blurWeights = cl::Buffer(d.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, size_t(weights.size()) * sizeof(float),
                                   const_cast<float*>(weights.constData()));
        const cl_int radius = (weights.size() - 1) / 2;
        d.hGaussian.setArg(0, d.blurWeights);
        d.hGaussian.setArg(1, radius);
        d.vGaussian.setArg(0, d.blurWeights);
        d.vGaussian.setArg(1, radius);
    }
    m_inputs.blurWeights = weights;
    m_inputs.blurOn = true;
}

void CLLightingRig::SetDynamicRange(float value, const QVector<float>& table)
{
    if (!m_initialised)
        return;
    m_inputs.dynamicRangeOn = false;
    if (!(value > 1.0f) || table.size() != 256)
        return;
    if (m_device) {
        Device& d = *m_device;
        d.dynamicRangeTable = cl::Buffer(d.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 256 * sizeof(float),
                                         const_cast<float*>(table.constData()));
        d.applyDynamicRange.setArg(1, d.dynamicRangeTable);
    }
    m_inputs.dynamicRangeTable = table;
    m_inputs.dynamicRangeOn = true;
}

void CLLightingRig::UpdateLightingRig(QImage& display, FloatImage& hdr)
{
    if (!m_initialised)
        return;
    const RigRun run{m_device != nullptr, m_inputs};
    RigMaps kept;
    if (MadeRigMaps().Find(run, kept)) {
        display = kept.display;
        hdr = kept.hdr;
        return;
    }
    if (display.size() != QSize(kRigWidth, kRigHeight) || display.format() != QImage::Format_ARGB32)
        display = QImage(kRigWidth, kRigHeight, QImage::Format_ARGB32);
    if (hdr.Size() != QSize(kRigWidth, kRigHeight) || hdr.Channels() != 3)
        hdr = FloatImage(kRigWidth, kRigHeight, 3, FloatImage::Tags::Colour);
    uchar* displayBits = display.bits();
    float* hdrBits = hdr.Bits();
    if (!m_device) {
        LightMapProcessor::Render(m_inputs, display, hdr);
        KeepRigMaps(run, display, hdr);
        return;
    }
    Device& d = *m_device;
    try {
        const cl::NDRange full(kRigWidth, kRigHeight), half(kRigWidth / 2, kRigHeight / 2);
        d.queue.enqueueNDRangeKernel(m_inputs.backgroundOnly ? d.applyBackgroundOnlyToHDR : d.applyLightToHDR,
                                     cl::NullRange, full);
        if (m_inputs.colourMatrixOn)
            d.queue.enqueueNDRangeKernel(d.applyColourMatrix, cl::NullRange, full);
        if (m_inputs.dynamicRangeOn)
            d.queue.enqueueNDRangeKernel(d.applyDynamicRange, cl::NullRange, full);
        if (m_inputs.blurOn) {
            d.scaleImage.setArg(0, d.hdr);
            d.scaleImage.setArg(1, d.halfA);
            d.queue.enqueueNDRangeKernel(d.scaleImage, cl::NullRange, half);
            d.queue.enqueueNDRangeKernel(d.hGaussian, cl::NullRange, half);
            d.queue.enqueueNDRangeKernel(d.vGaussian, cl::NullRange, half);
            d.scaleImage.setArg(0, d.halfA);
            d.scaleImage.setArg(1, d.hdr);
            d.queue.enqueueNDRangeKernel(d.scaleImage, cl::NullRange, full);
        }
        d.hdrToLdrBgra.setArg(1, cl_int(m_inputs.dynamicRangeOn ? 1 : 0));
        d.queue.enqueueNDRangeKernel(d.hdr4ToHdr3, cl::NullRange, full);
        d.queue.enqueueReadBuffer(d.hdr3, CL_FALSE, 0, size_t(kRigWidth) * kRigHeight * 3 * sizeof(float), hdrBits);
        d.queue.enqueueNDRangeKernel(d.hdrToLdrBgra, cl::NullRange, full);
        d.queue.enqueueReadImage(d.ldr, CL_FALSE, ClOrigin(), ClRegion(kRigWidth, kRigHeight), 0, 0, displayBits);
        d.queue.finish();
        KeepRigMaps(run, display, hdr);
    } catch (const cl::Error& e) {
        MacLog("%s opencl exception : %s, %d", "UpdateLightingRig", e.what(), e.err());
        // Reads already queued write into the destinations: let them land before returning.
        try {
            d.queue.finish();
        } catch (const cl::Error&) {
        }
    }
}

} // namespace ka
