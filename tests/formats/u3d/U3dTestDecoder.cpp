#include "formats/u3d/U3dTestDecoder.h"

#include "model/core/Exception.h"

#include <QHash>

#include <cstring>

namespace ka::testing {

namespace {

[[noreturn]] void Fail(const QString& what)
{
    KA_THROW(QStringLiteral("U3D: %1").arg(what), 0);
}

// Format limits of the coder: contexts up to 0x400 are adaptive, 0x401 up to 0x43FE static over
// (context - 0x400) symbols, the rest plain; an adaptive histogram halves its counts once their sum
// reaches 0x1FFF and never counts symbols above 0xFFFF.
enum : uint32_t {
    kStaticBase = 0x400,
    kFirstPlainContext = kStaticBase + 0x3FFF,
    kHalvingTotal = 0x1FFF,
    kLargestCountedSymbol = 0xFFFF,
};

// The byte with its bit order turned round (bit 0 becomes bit 7): nibbles, pairs, then single bits
// swapped.
uint8_t Reversed8(uint32_t v)
{
    v = ((v & 0xF0u) >> 4) | ((v & 0x0Fu) << 4);
    v = ((v & 0xCCu) >> 2) | ((v & 0x33u) << 2);
    return uint8_t(((v & 0xAAu) >> 1) | ((v & 0x55u) << 1));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The adaptive histogram: a count per symbol (symbol 0 is the escape, starting at 1), and beside
// them the sum of every run of 256 symbols, so that the count below a symbol and the symbol at a
// cumulative count take a walk over the runs and then inside one run.

struct U3dBitReader::Histogram
{
    static constexpr uint32_t kRun = 256;
    std::vector<uint32_t> counts = std::vector<uint32_t>(kRun, 0);
    std::vector<uint32_t> runTotals = std::vector<uint32_t>(1, 0);
    uint32_t total = 0;

    Histogram()
    {
        counts[0] = 1;
        runTotals[0] = 1;
        total = 1;
    }

    uint32_t Count(uint32_t symbol) const { return symbol < counts.size() ? counts[symbol] : 0; }

    // The sum of the counts of the symbols below this one.
    uint32_t Below(uint32_t symbol) const
    {
        if (symbol >= counts.size())
            return total;
        uint32_t sum = 0;
        const uint32_t run = symbol / kRun;
        for (uint32_t r = 0; r < run; ++r)
            sum += runTotals[r];
        for (uint32_t t = run * kRun; t < symbol; ++t)
            sum += counts[t];
        return sum;
    }

    // The symbol whose cumulative interval holds target (target < total): the first symbol whose
    // counts up to and including it pass target.
    uint32_t At(uint32_t target) const
    {
        uint32_t run = 0;
        while (run + 1 < runTotals.size() && target >= runTotals[run]) {
            target -= runTotals[run];
            ++run;
        }
        uint32_t symbol = run * kRun;
        while (symbol + 1 < counts.size() && target >= counts[symbol]) {
            target -= counts[symbol];
            ++symbol;
        }
        return symbol;
    }

    // One more occurrence of a symbol, after halving every count when the total has grown large
    // (the escape keeps at least one).
    void Add(uint32_t symbol)
    {
        if (symbol > kLargestCountedSymbol)
            return;
        if (total >= kHalvingTotal) {
            total = 0;
            for (size_t r = 0; r < runTotals.size(); ++r) {
                runTotals[r] = 0;
                for (size_t t = r * kRun; t < (r + 1) * kRun; ++t) {
                    counts[t] >>= 1;
                    runTotals[r] += counts[t];
                }
                total += runTotals[r];
            }
            counts[0] += 1;
            runTotals[0] += 1;
            total += 1;
        }
        if (symbol >= counts.size()) {
            const size_t runs = symbol / kRun + 1;
            counts.resize(runs * kRun, 0);
            runTotals.resize(runs, 0);
        }
        counts[symbol] += 1;
        runTotals[symbol / kRun] += 1;
        total += 1;
    }
};

// ---------------------------------------------------------------------------------------------

U3dBitReader::U3dBitReader(const QByteArray& data)
    : m_data(data), m_bitCount(uint64_t(data.size()) * 8)
{
}

U3dBitReader::~U3dBitReader() = default;

U3dBitReader::ContextKind U3dBitReader::KindOf(uint32_t context)
{
    if (context == 0 || context >= kFirstPlainContext)
        return ContextKind::Plain;
    if (context > kStaticBase)
        return ContextKind::Static;
    return ContextKind::Adaptive;
}

// Bit p of the stream is bit (p mod 8) of byte p / 8; past the end the coder's look-ahead sees zeros.
uint32_t U3dBitReader::Bit(uint64_t position) const
{
    if (position >= m_bitCount)
        return 0;
    return (uint8_t(m_data[int(position >> 3)]) >> (position & 7)) & 1u;
}

void U3dBitReader::Consume(uint64_t bits)
{
    if (bits > m_bitCount - m_position)
        Fail(QStringLiteral("the data ends inside a value (bit %1 of %2)").arg(m_position + bits).arg(m_bitCount));
    m_position += bits;
}

void U3dBitReader::CheckCount(uint64_t count, uint64_t minBits, const char* what) const
{
    if (minBits > 0 && count > (BitsLeft() + 64) / minBits)
        Fail(QStringLiteral("%1 count %2 does not fit in the %3 bits left").arg(QLatin1String(what)).arg(count).arg(BitsLeft()));
}

// The 16-bit code word the next symbol is read from: the bit at the read position, then (past the
// underflow bits still pending) the next 15 bits, the first bit most significant.
uint32_t U3dBitReader::CodeWord() const
{
    uint32_t code = Bit(m_position) << 15;
    uint64_t p = m_position + 1 + m_underflow;
    for (int i = 14; i >= 0; --i)
        code |= Bit(p++) << i;
    return code;
}

// Narrows the coder's range to a symbol's share, then shifts out the settled top bits (each
// shift consumes one bit of the stream, the first of them also the pending underflow bits) and
// counts new underflow (low 01..., high 10...: the second bit dropped from both).
void U3dBitReader::Narrow(uint64_t cumulative, uint64_t frequency, uint64_t total)
{
    const uint64_t range = uint64_t(m_high) - m_low + 1;
    uint32_t high = m_low - 1 + uint32_t(range * (cumulative + frequency) / total);
    uint32_t low = m_low + uint32_t(range * cumulative / total);
    if (frequency == 0 || high < low || high > 0xFFFF)
        Fail(QStringLiteral("the coder's range collapsed"));
    uint64_t shifts = 0;
    while (((low ^ high) & 0x8000) == 0) {
        low = (low & 0x7FFF) << 1;
        high = ((high & 0x7FFF) << 1) | 1;
        ++shifts;
    }
    if (shifts > 0) {
        Consume(shifts + m_underflow);
        m_underflow = 0;
    }
    while ((low & 0x4000) != 0 && (high & 0x4000) == 0) {
        low = (low << 1) & 0x7FFF;
        high = ((high & 0x7FFF) << 1) | 0x8001;
        ++m_underflow;
    }
    m_low = low;
    m_high = high;
}

// A static context over n equally likely symbols: the symbol index (the value).
uint32_t U3dBitReader::DecodeStatic(uint32_t symbols)
{
    const uint32_t code = CodeWord();
    if (code < m_low || code > m_high)
        Fail(QStringLiteral("a code word outside the coder's range"));
    const uint64_t range = uint64_t(m_high) - m_low + 1;
    const uint64_t target = (uint64_t(symbols) * (code - m_low + 1) - 1) / range;
    if (target >= symbols)
        Fail(QStringLiteral("a static symbol out of range"));
    Narrow(target, 1, symbols);
    return uint32_t(target);
}

// An adaptive context: the symbol (0 = escape), counted in the context's histogram.
uint32_t U3dBitReader::DecodeAdaptive(uint32_t context)
{
    std::unique_ptr<Histogram>& slot = m_histograms[context];
    if (!slot)
        slot = std::make_unique<Histogram>();
    Histogram& histogram = *slot;
    const uint32_t code = CodeWord();
    if (code < m_low || code > m_high)
        Fail(QStringLiteral("a code word outside the coder's range"));
    const uint64_t range = uint64_t(m_high) - m_low + 1;
    const uint64_t total = histogram.total;
    const uint64_t target = (total * (code - m_low + 1) - 1) / range;
    if (target >= total)
        Fail(QStringLiteral("an adaptive symbol out of range"));
    const uint32_t symbol = histogram.At(uint32_t(target));
    Narrow(histogram.Below(symbol), histogram.Count(symbol), total);
    histogram.Add(symbol);
    return symbol;
}

// Plain bytes, least significant first. From the coder's fresh state a byte is its 8 bits as they
// stand; otherwise it is the static 256-symbol value of the byte with its bits reversed.
uint32_t U3dBitReader::ReadPlain(int bytes)
{
    uint32_t value = 0;
    for (int b = 0; b < bytes; ++b) {
        uint32_t byte = 0;
        if (Fresh()) {
            for (int i = 0; i < 8; ++i)
                byte |= Bit(m_position + uint64_t(i)) << i;
            Consume(8);
        } else {
            byte = Reversed8(DecodeStatic(256));
        }
        value |= byte << (8 * b);
    }
    return value;
}

// A compressed value in a context: plain, static (symbol = value + 1, so the index is the value)
// or adaptive (symbol = value + 1; the escape is followed by the plain value, then counted).
uint32_t U3dBitReader::ReadCompressed(uint32_t context, int bytes)
{
    const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1);
    switch (KindOf(context)) {
    case ContextKind::Plain:
        return ReadPlain(bytes);
    case ContextKind::Static:
        return DecodeStatic(context - kStaticBase) & mask;
    case ContextKind::Adaptive: {
        const uint32_t symbol = DecodeAdaptive(context);
        if (symbol != 0)
            return (symbol - 1) & mask;
        const uint32_t value = ReadPlain(bytes);
        m_histograms[context]->Add(value + 1);
        return value;
    }
    }
    return 0;
}

uint8_t U3dBitReader::ReadU8() { return uint8_t(ReadPlain(1)); }
uint16_t U3dBitReader::ReadU16() { return uint16_t(ReadPlain(2)); }
uint32_t U3dBitReader::ReadU32() { return ReadPlain(4); }
uint64_t U3dBitReader::ReadU64()
{
    const uint64_t low = ReadU32();
    return low | (uint64_t(ReadU32()) << 32);
}
int32_t U3dBitReader::ReadI32() { return int32_t(ReadU32()); }
float U3dBitReader::ReadF32()
{
    const uint32_t bits = ReadU32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
double U3dBitReader::ReadF64()
{
    const uint64_t bits = ReadU64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray U3dBitReader::ReadString()
{
    const uint16_t length = ReadU16();
    CheckCount(length, 4, "string byte");
    QByteArray bytes;
    bytes.reserve(length);
    for (int i = 0; i < length; ++i)
        bytes.append(char(ReadU8()));
    return bytes;
}

uint8_t U3dBitReader::ReadCompressedU8(uint32_t context) { return uint8_t(ReadCompressed(context, 1)); }
uint16_t U3dBitReader::ReadCompressedU16(uint32_t context) { return uint16_t(ReadCompressed(context, 2)); }
uint32_t U3dBitReader::ReadCompressedU32(uint32_t context) { return ReadCompressed(context, 4); }

// ---------------------------------------------------------------------------------------------
// Blocks.

namespace {

uint32_t RawU32(const QByteArray& buffer, qint64 at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(buffer[int(at + i)])) << (8 * i);
    return v;
}

qint64 Padded(qint64 size) { return (size + 3) & ~qint64(3); }

bool ZeroBytes(const QByteArray& buffer, qint64 from, qint64 to)
{
    for (qint64 i = from; i < to; ++i)
        if (buffer[int(i)] != 0)
            return false;
    return true;
}

QString Hex(uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')); }

} // namespace

// A block: its type, data size and meta-data size (plain U32s), the data and the meta data, each
// followed by zero bytes up to the next multiple of four.
std::vector<U3dBlock> ReadU3dBlocks(const QByteArray& buffer, qint64 offset, int maxBlocks)
{
    std::vector<U3dBlock> blocks;
    const qint64 size = buffer.size();
    while (offset < size) {
        if (int(blocks.size()) >= maxBlocks)
            Fail(QStringLiteral("more than %1 blocks").arg(maxBlocks));
        if (size - offset < 12)
            Fail(QStringLiteral("a block header cut off at offset %1").arg(offset));
        U3dBlock block;
        block.offset = offset;
        block.type = RawU32(buffer, offset);
        const qint64 dataSize = RawU32(buffer, offset + 4);
        const qint64 metaSize = RawU32(buffer, offset + 8);
        const qint64 dataStart = offset + 12;
        if (Padded(dataSize) > size - dataStart)
            Fail(QStringLiteral("block %1 at %2: data size %3 runs past the end").arg(Hex(block.type)).arg(offset).arg(dataSize));
        const qint64 metaStart = dataStart + Padded(dataSize);
        if (Padded(metaSize) > size - metaStart)
            Fail(QStringLiteral("block %1 at %2: meta-data size %3 runs past the end").arg(Hex(block.type)).arg(offset).arg(metaSize));
        if (!ZeroBytes(buffer, dataStart + dataSize, metaStart))
            Fail(QStringLiteral("block %1 at %2: non-zero padding after the data").arg(Hex(block.type)).arg(offset));
        block.end = metaStart + Padded(metaSize);
        if (!ZeroBytes(buffer, metaStart + metaSize, block.end))
            Fail(QStringLiteral("block %1 at %2: non-zero padding after the meta data").arg(Hex(block.type)).arg(offset));
        block.data = buffer.mid(int(dataStart), int(dataSize));
        block.metaData = buffer.mid(int(metaStart), int(metaSize));
        offset = block.end;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

bool IsContinuationBlock(uint32_t type)
{
    switch (type) {
    case u3dblock::BaseMesh:
    case u3dblock::ProgressiveMesh:
    case 0xFFFFFF3E: // point set continuation
    case 0xFFFFFF3F: // line set continuation
    case u3dblock::TextureContinuation:
        return true;
    default:
        return false;
    }
}

namespace {

QString Name(U3dBitReader& reader) { return QString::fromUtf8(reader.ReadString()); }

template <size_t N>
void ReadFloats(U3dBitReader& reader, std::array<float, N>& values)
{
    for (float& v : values)
        v = reader.ReadF32();
}

// count vectors of N floats, the count held to the bits left first.
template <size_t N>
void ReadVectors(U3dBitReader& reader, uint32_t count, const char* what, QVector<std::array<float, N>>& out)
{
    reader.CheckCount(count, N * 32, what);
    for (uint32_t i = 0; i < count; ++i) {
        std::array<float, N> v;
        ReadFloats(reader, v);
        out.append(v);
    }
}

// The end of a block whose values were all plain: nothing may be left.
void EndPlain(const U3dBitReader& reader, const char* block)
{
    if (reader.BitsLeft() != 0)
        Fail(QStringLiteral("%1: %2 bits left over").arg(QLatin1String(block)).arg(reader.BitsLeft()));
}

// The end of a block with compressed values: the coder's closing U32 0, then at most the zero bits
// that fill the last byte.
void EndCompressed(U3dBitReader& reader, const QByteArray& data, const char* block)
{
    if (reader.ReadU32() != 0)
        Fail(QStringLiteral("%1: the closing value is not zero").arg(QLatin1String(block)));
    if (reader.BitsLeft() >= 8)
        Fail(QStringLiteral("%1: %2 bits left over").arg(QLatin1String(block)).arg(reader.BitsLeft()));
    const uint64_t at = reader.BitPosition();
    if (at % 8 != 0 && (uint8_t(data[int(at / 8)]) >> (at % 8)) != 0)
        Fail(QStringLiteral("%1: non-zero fill bits").arg(QLatin1String(block)));
}

} // namespace

// File header block: version, profile, declaration size, file size (U64),
// character encoding, and the units scale when profile bit 3 is set.
U3dFileHeader ParseFileHeader(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dFileHeader header;
    header.version = reader.ReadU32();
    header.profile = reader.ReadU32();
    header.declarationSize = reader.ReadU32();
    header.fileSize = reader.ReadU64();
    header.characterEncoding = reader.ReadU32();
    if (header.profile & 0x8)
        header.unitsScale = reader.ReadF64();
    EndPlain(reader, "file header");
    return header;
}

// Modifier chain block: name, chain type (0 node, 1 resource, 2 texture), attributes (bit 0 a
// bounding sphere, bit 1 a bounding box follow), zero bytes that bring the name to a multiple of four,
// the modifier count, then the modifiers as whole blocks.
U3dModifierChain ParseModifierChain(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dModifierChain chain;
    const QByteArray name = reader.ReadString();
    chain.name = QString::fromUtf8(name);
    chain.type = reader.ReadU32();
    chain.attributes = reader.ReadU32();
    if (chain.attributes & 1)
        for (int i = 0; i < 4; ++i)
            reader.ReadF32();
    if (chain.attributes & 2)
        for (int i = 0; i < 6; ++i)
            reader.ReadF32();
    const int padding = (4 - ((2 + name.size()) & 3)) & 3;
    for (int i = 0; i < padding; ++i)
        if (reader.ReadU8() != 0)
            Fail(QStringLiteral("modifier chain \"%1\": non-zero padding").arg(chain.name));
    const uint32_t count = reader.ReadU32();
    reader.CheckCount(count, 12 * 8, "modifier");
    chain.blocks = ReadU3dBlocks(data, qint64(reader.BitPosition() / 8), int(count) + 1);
    if (chain.blocks.size() != count)
        Fail(QStringLiteral("modifier chain \"%1\": %2 modifiers announced, %3 found").arg(chain.name).arg(count).arg(chain.blocks.size()));
    for (const U3dBlock& block : chain.blocks)
        if (block.type == u3dblock::ModifierChain)
            Fail(QStringLiteral("modifier chain \"%1\" holds a chain").arg(chain.name));
    return chain;
}

// Group, model and light node blocks: name, parent count, each parent's name and the local matrix
// (16 floats) under it; model nodes then the model resource's name and the visibility, light nodes
// the light resource's name.
U3dNodeBlock ParseNode(uint32_t type, const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dNodeBlock node;
    node.type = type;
    node.name = Name(reader);
    const uint32_t parents = reader.ReadU32();
    reader.CheckCount(parents, (2 + 64) * 4, "parent");
    for (uint32_t i = 0; i < parents; ++i) {
        U3dNodeBlock::Parent parent;
        parent.name = Name(reader);
        ReadFloats(reader, parent.matrix);
        node.parents.append(parent);
    }
    if (type == u3dblock::ModelNode) {
        node.resourceName = Name(reader);
        node.visibility = reader.ReadU32();
    } else if (type == u3dblock::LightNode) {
        node.resourceName = Name(reader);
    } else if (type != u3dblock::GroupNode) {
        Fail(QStringLiteral("%1 is no node block this decoder reads").arg(Hex(type)));
    }
    EndPlain(reader, "node");
    return node;
}

// Shading modifier block: name, chain index, attributes, the shader lists (a count, then per list a
// count of shader names).
U3dShadingModifierBlock ParseShadingModifier(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dShadingModifierBlock block;
    block.name = Name(reader);
    block.chainIndex = reader.ReadU32();
    block.attributes = reader.ReadU32();
    const uint32_t lists = reader.ReadU32();
    reader.CheckCount(lists, 4 * 4, "shader list");
    for (uint32_t i = 0; i < lists; ++i) {
        const uint32_t shaders = reader.ReadU32();
        reader.CheckCount(shaders, 2 * 4, "shader");
        QVector<QString> names;
        for (uint32_t j = 0; j < shaders; ++j)
            names.append(Name(reader));
        block.shaderLists.append(names);
    }
    EndPlain(reader, "shading modifier");
    return block;
}

// Light resource block: name, attributes, type (a U8), colour (4 floats), attenuation (3), spot
// angle, intensity.
U3dLightBlock ParseLight(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dLightBlock light;
    light.name = Name(reader);
    light.attributes = reader.ReadU32();
    light.type = reader.ReadU8();
    ReadFloats(reader, light.colour);
    ReadFloats(reader, light.attenuation);
    light.spotAngle = reader.ReadF32();
    light.intensity = reader.ReadF32();
    EndPlain(reader, "light resource");
    return light;
}

// Material resource block: name, attributes, ambient, diffuse, specular and emissive colours (3
// floats each), reflectivity, opacity.
U3dMaterialBlock ParseMaterial(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dMaterialBlock material;
    material.name = Name(reader);
    material.attributes = reader.ReadU32();
    ReadFloats(reader, material.ambient);
    ReadFloats(reader, material.diffuse);
    ReadFloats(reader, material.specular);
    ReadFloats(reader, material.emissive);
    material.reflectivity = reader.ReadF32();
    material.opacity = reader.ReadF32();
    EndPlain(reader, "material resource");
    return material;
}

// Lit-texture shader block: name, attributes, alpha test reference and function, colour blend
// function, render passes, texture channels (a bit per layer, eight layers), alpha texture
// channels, material name; then per set channel bit: texture name, intensity, blend function
// (U8), blend source (U8), blend constant, texture mode (U8), texture transform and wrap transform
// (16 floats each), repeat (U8).
U3dShaderBlock ParseShader(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dShaderBlock shader;
    shader.name = Name(reader);
    shader.attributes = reader.ReadU32();
    shader.alphaReference = reader.ReadF32();
    shader.alphaFunction = reader.ReadU32();
    shader.blendFunction = reader.ReadU32();
    shader.renderPasses = reader.ReadU32();
    shader.channels = reader.ReadU32();
    shader.alphaChannels = reader.ReadU32();
    shader.materialName = Name(reader);
    for (int channel = 0; channel < 8; ++channel) {
        if ((shader.channels & (1u << channel)) == 0)
            continue;
        U3dShaderBlock::Layer layer;
        layer.channel = channel;
        layer.textureName = Name(reader);
        layer.intensity = reader.ReadF32();
        layer.blendFunction = reader.ReadU8();
        layer.blendSource = reader.ReadU8();
        layer.blendConstant = reader.ReadF32();
        layer.mode = reader.ReadU8();
        ReadFloats(reader, layer.textureTransform);
        ReadFloats(reader, layer.wrapTransform);
        layer.repeat = reader.ReadU8();
        shader.layers.append(layer);
    }
    EndPlain(reader, "lit-texture shader");
    return shader;
}

// CLOD mesh declaration block: name, chain index, mesh attributes (bit 0: no normals), the counts
// of faces, positions, normals, diffuse and specular colours and texture coordinates, the shading
// count and each shading's attributes (bit 0 diffuse, bit 1 specular colours), texture layer count,
// each layer's coordinate dimension and original shading id; the resolution range; three quality
// factors; five inverse quantisation factors; the crease, update and tolerance parameters; the
// bone count.
U3dMeshDeclaration ParseMeshDeclaration(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dMeshDeclaration mesh;
    mesh.name = Name(reader);
    mesh.chainIndex = reader.ReadU32();
    mesh.attributes = reader.ReadU32();
    mesh.faces = reader.ReadU32();
    mesh.positions = reader.ReadU32();
    mesh.normals = reader.ReadU32();
    mesh.diffuseColours = reader.ReadU32();
    mesh.specularColours = reader.ReadU32();
    mesh.textureCoords = reader.ReadU32();
    const uint32_t shadings = reader.ReadU32();
    reader.CheckCount(shadings, 3 * 4 * 4, "shading");
    for (uint32_t i = 0; i < shadings; ++i) {
        U3dMeshDeclaration::Shading shading;
        shading.attributes = reader.ReadU32();
        const uint32_t layers = reader.ReadU32();
        if (layers > 8)
            Fail(QStringLiteral("mesh \"%1\": %2 texture layers (at most 8)").arg(mesh.name).arg(layers));
        for (uint32_t j = 0; j < layers; ++j)
            shading.layerDimensions.append(reader.ReadU32());
        shading.originalId = reader.ReadU32();
        mesh.shadings.append(shading);
    }
    mesh.minResolution = reader.ReadU32();
    mesh.maxResolution = reader.ReadU32();
    for (uint32_t& q : mesh.quality)
        q = reader.ReadU32();
    ReadFloats(reader, mesh.inverseQuantisation);
    ReadFloats(reader, mesh.parameters);
    mesh.boneCount = reader.ReadU32();
    if (mesh.boneCount != 0)
        Fail(QStringLiteral("mesh \"%1\": bones are not read by this decoder").arg(mesh.name));
    EndPlain(reader, "mesh declaration");
    return mesh;
}

namespace {

// The static context of an index over count entries; plain past the static range.
uint32_t IndexContext(uint32_t count)
{
    const uint64_t context = uint64_t(kStaticBase) + count;
    return context >= kFirstPlainContext ? 0 : uint32_t(context);
}

uint32_t ReadIndex(U3dBitReader& reader, uint32_t count, const QString& mesh, const char* what)
{
    const uint32_t index = reader.ReadCompressedU32(IndexContext(count));
    if (index >= count)
        Fail(QStringLiteral("mesh \"%1\": %2 index %3 of %4").arg(mesh, QLatin1String(what)).arg(index).arg(count));
    return index;
}

} // namespace

// CLOD base mesh continuation block: name, chain index, the six counts, positions and normals (3
// floats each), diffuse and specular colours and texture coordinates (4 floats each), then per face
// its shading (adaptive context 1) and per corner the position index, the normal index (unless the
// declaration excludes normals), the diffuse and specular colour indices (when the shading has
// them) and one texture coordinate index per layer, each in the static context over its count;
// a plain U32 0 closes the faces.
U3dBaseMesh ParseBaseMesh(const QByteArray& data, const U3dMeshDeclaration& declaration)
{
    U3dBitReader reader(data);
    U3dBaseMesh mesh;
    mesh.name = Name(reader);
    mesh.chainIndex = reader.ReadU32();
    const uint32_t faces = reader.ReadU32();
    const uint32_t positions = reader.ReadU32();
    const uint32_t normals = reader.ReadU32();
    const uint32_t diffuse = reader.ReadU32();
    const uint32_t specular = reader.ReadU32();
    const uint32_t coords = reader.ReadU32();
    if (faces > declaration.faces || positions > declaration.positions || normals > declaration.normals
        || diffuse > declaration.diffuseColours || specular > declaration.specularColours
        || coords > declaration.textureCoords)
        Fail(QStringLiteral("mesh \"%1\": the base mesh is larger than its declaration").arg(mesh.name));
    ReadVectors(reader, positions, "position", mesh.positions);
    ReadVectors(reader, normals, "normal", mesh.normals);
    ReadVectors(reader, diffuse, "diffuse colour", mesh.diffuseColours);
    ReadVectors(reader, specular, "specular colour", mesh.specularColours);
    ReadVectors(reader, coords, "texture coordinate", mesh.textureCoords);
    // A face costs at least a bit in any mesh worth writing (three indices over two or more
    // entries): the count is held to that before anything is kept for the faces.
    reader.CheckCount(faces, 1, "face");
    const bool withNormals = !declaration.ExcludesNormals();
    for (uint32_t f = 0; f < faces; ++f) {
        U3dBaseMesh::Face face;
        face.shading = reader.ReadCompressedU32(1);
        if (face.shading >= uint32_t(declaration.shadings.size()))
            Fail(QStringLiteral("mesh \"%1\": face %2 has shading %3 of %4").arg(mesh.name).arg(f).arg(face.shading).arg(declaration.shadings.size()));
        const U3dMeshDeclaration::Shading& shading = declaration.shadings[int(face.shading)];
        face.textureCoords.resize(shading.layerDimensions.size());
        for (int corner = 0; corner < 3; ++corner) {
            face.position[corner] = ReadIndex(reader, positions, mesh.name, "position");
            if (withNormals)
                face.normal[corner] = ReadIndex(reader, normals, mesh.name, "normal");
            if (shading.attributes & 1)
                face.diffuse[corner] = ReadIndex(reader, diffuse, mesh.name, "diffuse colour");
            if (shading.attributes & 2)
                face.specular[corner] = ReadIndex(reader, specular, mesh.name, "specular colour");
            for (auto& layer : face.textureCoords)
                layer[corner] = ReadIndex(reader, coords, mesh.name, "texture coordinate");
        }
        mesh.faces.append(face);
    }
    mesh.endsWithZeros = reader.ReadU32() == 0;
    if (!mesh.endsWithZeros)
        Fail(QStringLiteral("mesh \"%1\": the faces are not closed by a zero").arg(mesh.name));
    if (faces > 0)
        EndCompressed(reader, data, "base mesh");
    else
        EndPlain(reader, "base mesh");
    return mesh;
}

// Texture declaration block: name, height, width, image type (U8), the continuation count and per
// continuation: compression type (U8), channels (U8), attributes (U16), then the image byte count
// (attributes 0) or the count and names of external files.
U3dTextureDeclaration ParseTextureDeclaration(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dTextureDeclaration texture;
    texture.name = Name(reader);
    texture.height = reader.ReadU32();
    texture.width = reader.ReadU32();
    texture.imageType = reader.ReadU8();
    const uint32_t count = reader.ReadU32();
    reader.CheckCount(count, 8 * 8, "continuation");
    for (uint32_t i = 0; i < count; ++i) {
        U3dTextureDeclaration::Continuation c;
        c.compression = reader.ReadU8();
        c.channels = reader.ReadU8();
        c.attributes = reader.ReadU16();
        if (c.attributes == 0) {
            c.byteCount = reader.ReadU32();
        } else {
            const uint32_t urls = reader.ReadU32();
            reader.CheckCount(urls, 2 * 8, "file name");
            for (uint32_t j = 0; j < urls; ++j)
                c.urls.append(Name(reader));
        }
        texture.continuations.append(c);
    }
    EndPlain(reader, "texture declaration");
    return texture;
}

// Texture continuation block: name, continuation index, then the compressed image bytes to the
// end of the data.
U3dTextureContinuation ParseTextureContinuation(const QByteArray& data)
{
    U3dBitReader reader(data);
    U3dTextureContinuation continuation;
    continuation.name = Name(reader);
    continuation.index = reader.ReadU32();
    continuation.image = data.mid(int(reader.BitPosition() / 8));
    return continuation;
}

// ---------------------------------------------------------------------------------------------

namespace {

template <typename T>
int FindByName(const QVector<T>& items, const QString& name)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return i;
    return -1;
}

bool IsNodeType(uint32_t type)
{
    return type == u3dblock::GroupNode || type == u3dblock::ModelNode || type == u3dblock::LightNode;
}

// A declaration block, top-level or inside a chain. owner: the node the chain's modifiers belong to
// (-1 none).
void Declare(U3dFile& file, const U3dBlock& block, int& owner)
{
    switch (block.type) {
    case u3dblock::GroupNode:
    case u3dblock::ModelNode:
    case u3dblock::LightNode:
        file.nodes.append(ParseNode(block.type, block.data));
        file.nodeShading.append(QVector<int>());
        owner = file.nodes.size() - 1;
        break;
    case u3dblock::ShadingModifier:
        file.shadingModifiers.append(ParseShadingModifier(block.data));
        if (owner >= 0)
            file.nodeShading[owner].append(file.shadingModifiers.size() - 1);
        break;
    case u3dblock::LightResource:
        file.lights.append(ParseLight(block.data));
        break;
    case u3dblock::MaterialResource:
        file.materials.append(ParseMaterial(block.data));
        break;
    case u3dblock::LitTextureShader:
        file.shaders.append(ParseShader(block.data));
        break;
    case u3dblock::MeshDeclaration: {
        const U3dMeshDeclaration mesh = ParseMeshDeclaration(block.data);
        if (file.FindMeshDeclaration(mesh.name) >= 0)
            Fail(QStringLiteral("mesh \"%1\" declared twice").arg(mesh.name));
        file.meshDeclarations.append(mesh);
        file.baseMeshes.append(U3dBaseMesh());
        break;
    }
    case u3dblock::TextureDeclaration: {
        const U3dTextureDeclaration texture = ParseTextureDeclaration(block.data);
        if (file.FindTexture(texture.name) >= 0)
            Fail(QStringLiteral("texture \"%1\" declared twice").arg(texture.name));
        file.textures.append(texture);
        file.textureImages.append(QVector<QByteArray>(texture.continuations.size()));
        break;
    }
    default:
        // A block left unread would pass a file whose geometry this decoder never saw.
        Fail(QStringLiteral("block %1 (%2) at %3 is not decoded by this decoder")
                 .arg(Hex(block.type), U3dBlockTypeName(block.type))
                 .arg(block.offset));
    }
}

} // namespace

QString U3dBlockTypeName(uint32_t type)
{
    static const QHash<uint32_t, const char*> names{
        {u3dblock::FileHeader, "file header"},
        {0xFFFFFF12, "file reference"},
        {u3dblock::ModifierChain, "modifier chain"},
        {u3dblock::PriorityUpdate, "priority update"},
        {0xFFFFFF16, "new object type"},
        {u3dblock::GroupNode, "group node"},
        {u3dblock::ModelNode, "model node"},
        {u3dblock::LightNode, "light node"},
        {0xFFFFFF24, "view node"},
        {u3dblock::MeshDeclaration, "mesh declaration"},
        {0xFFFFFF36, "point set declaration"},
        {0xFFFFFF37, "line set declaration"},
        {u3dblock::BaseMesh, "base mesh continuation"},
        {u3dblock::ProgressiveMesh, "progressive mesh continuation"},
        {0xFFFFFF3E, "point set continuation"},
        {0xFFFFFF3F, "line set continuation"},
        {0xFFFFFF41, "2D glyph modifier"},
        {0xFFFFFF42, "subdivision modifier"},
        {0xFFFFFF43, "animation modifier"},
        {0xFFFFFF44, "bone weight modifier"},
        {u3dblock::ShadingModifier, "shading modifier"},
        {0xFFFFFF46, "CLOD modifier"},
        {u3dblock::LightResource, "light resource"},
        {0xFFFFFF52, "view resource"},
        {u3dblock::LitTextureShader, "lit texture shader"},
        {u3dblock::MaterialResource, "material resource"},
        {u3dblock::TextureDeclaration, "texture declaration"},
        {0xFFFFFF56, "motion resource"},
        {u3dblock::TextureContinuation, "texture continuation"},
    };
    const auto found = names.constFind(type);
    if (found == names.cend())
        return QStringLiteral("unknown block type");
    return QString::fromLatin1(found.value());
}

int U3dFile::FindNode(const QString& name) const { return FindByName(nodes, name); }
int U3dFile::FindMeshDeclaration(const QString& name) const { return FindByName(meshDeclarations, name); }
int U3dFile::FindShader(const QString& name) const { return FindByName(shaders, name); }
int U3dFile::FindMaterial(const QString& name) const { return FindByName(materials, name); }
int U3dFile::FindTexture(const QString& name) const { return FindByName(textures, name); }
int U3dFile::FindLight(const QString& name) const { return FindByName(lights, name); }

U3dFile DecodeU3d(const QByteArray& bytes)
{
    U3dFile file;
    file.blocks = ReadU3dBlocks(bytes, 0);
    if (file.blocks.empty() || file.blocks.front().type != u3dblock::FileHeader)
        Fail(QStringLiteral("the file does not start with a file header block"));
    file.header = ParseFileHeader(file.blocks.front().data);
    file.continuationStart = bytes.size();
    for (size_t i = 1; i < file.blocks.size(); ++i) {
        const U3dBlock& block = file.blocks[i];
        if (block.type == u3dblock::FileHeader)
            Fail(QStringLiteral("a second file header at %1").arg(block.offset));
        if (IsContinuationBlock(block.type) && file.continuationStart == bytes.size())
            file.continuationStart = block.offset;
        int owner = -1;
        if (block.type == u3dblock::ModifierChain) {
            U3dModifierChain chain = ParseModifierChain(block.data);
            for (size_t m = 0; m < chain.blocks.size(); ++m) {
                const uint32_t type = chain.blocks[m].type;
                if (IsContinuationBlock(type) || type == u3dblock::FileHeader)
                    Fail(QStringLiteral("modifier chain \"%1\" holds block %2").arg(chain.name, Hex(type)));
                if (m > 0 && IsNodeType(type))
                    Fail(QStringLiteral("modifier chain \"%1\" holds a second node").arg(chain.name));
                // A reader files each modifier under its block's name and at the chain position the
                // block gives: the name must be the chain's, the position its place in the chain.
                const QString name = QString::fromUtf8(U3dBitReader(chain.blocks[m].data).ReadString());
                if (name != chain.name)
                    Fail(QStringLiteral("modifier chain \"%1\" holds block %2 named \"%3\"").arg(chain.name, Hex(type), name));
                Declare(file, chain.blocks[m], owner);
                if (type == u3dblock::ShadingModifier && file.shadingModifiers.back().chainIndex != m)
                    Fail(QStringLiteral("modifier chain \"%1\": the shading modifier at %2 gives chain index %3").arg(chain.name).arg(m).arg(file.shadingModifiers.back().chainIndex));
                if (type == u3dblock::MeshDeclaration && file.meshDeclarations.back().chainIndex != m)
                    Fail(QStringLiteral("modifier chain \"%1\": the mesh at %2 gives chain index %3").arg(chain.name).arg(m).arg(file.meshDeclarations.back().chainIndex));
            }
            file.chains.append(std::move(chain));
        } else if (block.type == u3dblock::BaseMesh) {
            const QString name = QString::fromUtf8(U3dBitReader(block.data).ReadString());
            const int index = file.FindMeshDeclaration(name);
            if (index < 0)
                Fail(QStringLiteral("a base mesh of \"%1\", never declared").arg(name));
            if (!file.baseMeshes[index].name.isNull())
                Fail(QStringLiteral("a second base mesh of \"%1\"").arg(name));
            file.baseMeshes[index] = ParseBaseMesh(block.data, file.meshDeclarations[index]);
            if (file.baseMeshes[index].chainIndex != file.meshDeclarations[index].chainIndex)
                Fail(QStringLiteral("the base mesh of \"%1\" gives chain index %2, its declaration %3").arg(name).arg(file.baseMeshes[index].chainIndex).arg(file.meshDeclarations[index].chainIndex));
        } else if (block.type == u3dblock::TextureContinuation) {
            U3dTextureContinuation continuation = ParseTextureContinuation(block.data);
            const int index = file.FindTexture(continuation.name);
            if (index < 0)
                Fail(QStringLiteral("an image of texture \"%1\", never declared").arg(continuation.name));
            const U3dTextureDeclaration& texture = file.textures[index];
            if (continuation.index >= uint32_t(texture.continuations.size()))
                Fail(QStringLiteral("texture \"%1\": image %2 of %3").arg(continuation.name).arg(continuation.index).arg(texture.continuations.size()));
            if (uint32_t(continuation.image.size()) != texture.continuations[int(continuation.index)].byteCount)
                Fail(QStringLiteral("texture \"%1\": image %2 has %3 bytes, %4 declared").arg(continuation.name).arg(continuation.index).arg(continuation.image.size()).arg(texture.continuations[int(continuation.index)].byteCount));
            if (!file.textureImages[index][int(continuation.index)].isNull())
                Fail(QStringLiteral("texture \"%1\": a second image %2").arg(continuation.name).arg(continuation.index));
            file.textureImages[index][int(continuation.index)] = continuation.image;
        } else {
            Declare(file, block, owner);
        }
    }
    // A declaration promises its data: a reader shows a mesh without its base mesh, or a texture
    // without an image, as an empty panel.
    for (int m = 0; m < file.meshDeclarations.size(); ++m) {
        if (file.baseMeshes[m].name.isNull() && file.meshDeclarations[m].faces > 0)
            Fail(QStringLiteral("mesh \"%1\" is declared with %2 faces and has no base mesh")
                     .arg(file.meshDeclarations[m].name)
                     .arg(file.meshDeclarations[m].faces));
    }
    for (int t = 0; t < file.textures.size(); ++t) {
        for (int c = 0; c < file.textureImages[t].size(); ++c) {
            if (file.textureImages[t][c].isNull())
                Fail(QStringLiteral("image %1 of texture \"%2\" is declared and never given").arg(c).arg(file.textures[t].name));
        }
    }
    return file;
}

} // namespace ka::testing
