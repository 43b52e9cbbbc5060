#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ka::testing {

/// \brief Reads the bit stream of one U3D block: plain values and values coded by the format's
/// arithmetic coder through static and adaptive contexts. Written from the format's description,
/// independently of the program's encoder, to judge it.
///
/// Safe on any bytes: a read past the end of the data, a code word outside the coder's range or an
/// impossible symbol throws ka::Exception. Bits past the end read as zero only inside the coder's
/// look-ahead; what is consumed never passes the end.
class U3dBitReader
{
public:
    explicit U3dBitReader(const QByteArray& data);
    ~U3dBitReader();
    U3dBitReader(const U3dBitReader&) = delete;
    U3dBitReader& operator=(const U3dBitReader&) = delete;

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    int32_t ReadI32();
    float ReadF32();
    double ReadF64();
    /// A U16 byte count, then the bytes.
    QByteArray ReadString();

    uint8_t ReadCompressedU8(uint32_t context);
    uint16_t ReadCompressedU16(uint32_t context);
    uint32_t ReadCompressedU32(uint32_t context);

    /// Bits consumed so far.
    uint64_t BitPosition() const { return m_position; }
    /// Bits of data not consumed yet.
    uint64_t BitsLeft() const { return m_bitCount - m_position; }
    /// Throws unless count items of at least minBits bits each can still be in the data: counts read
    /// from a block are checked with it before anything is allocated for them.
    void CheckCount(uint64_t count, uint64_t minBits, const char* what) const;

private:
    struct Histogram;

    // The kinds of context, as the format numbers them.
    enum class ContextKind { Plain, Static, Adaptive };
    static ContextKind KindOf(uint32_t context);

    uint32_t Bit(uint64_t position) const;
    void Consume(uint64_t bits);
    bool Fresh() const { return m_low == 0 && m_high == 0xFFFF && m_underflow == 0; }
    uint32_t CodeWord() const;
    uint32_t DecodeStatic(uint32_t symbols);
    uint32_t DecodeAdaptive(uint32_t context);
    void Narrow(uint64_t cumulative, uint64_t frequency, uint64_t total);
    uint32_t ReadCompressed(uint32_t context, int bytes);
    uint32_t ReadPlain(int bytes);

    QByteArray m_data;
    uint64_t m_bitCount = 0;
    uint64_t m_position = 0;
    uint32_t m_low = 0;
    uint32_t m_high = 0xFFFF;
    uint64_t m_underflow = 0;
    std::map<uint32_t, std::unique_ptr<Histogram>> m_histograms;
};

/// One block: type, data and meta data, where it starts in its container.
struct U3dBlock
{
    uint32_t type = 0;
    QByteArray data;
    QByteArray metaData;
    /// Offset of the block's header in the buffer it was read from.
    qint64 offset = 0;
    /// Offset just past its padded meta data.
    qint64 end = 0;
};

/// The blocks of buffer from offset to its end (a file, or a modifier chain's contents): each a
/// 12-byte header (type, data size, meta-data size), the data, zero padding to a 4-byte boundary,
/// the meta data, zero padding. Throws on a size past the end, non-zero padding or more than
/// maxBlocks blocks.
std::vector<U3dBlock> ReadU3dBlocks(const QByteArray& buffer, qint64 offset, int maxBlocks = 100000);

struct U3dFileHeader
{
    /// As one U32 (the reference writes 0x00000100).
    uint32_t version = 0;
    uint32_t profile = 0;
    uint32_t declarationSize = 0;
    uint64_t fileSize = 0;
    uint32_t characterEncoding = 0;
    double unitsScale = 1.0;
};

struct U3dNodeBlock
{
    struct Parent
    {
        QString name;
        /// Column-major, as written.
        std::array<float, 16> matrix{};
    };
    uint32_t type = 0;
    QString name;
    QVector<Parent> parents;
    /// Model and light nodes: the resource's name.
    QString resourceName;
    /// Model nodes.
    uint32_t visibility = 0;
};

struct U3dShadingModifierBlock
{
    QString name;
    uint32_t chainIndex = 0;
    uint32_t attributes = 0;
    QVector<QVector<QString>> shaderLists;
};

struct U3dLightBlock
{
    QString name;
    uint32_t attributes = 0;
    uint8_t type = 0;
    std::array<float, 4> colour{};
    std::array<float, 3> attenuation{};
    float spotAngle = 0.0f;
    float intensity = 0.0f;
};

struct U3dMaterialBlock
{
    QString name;
    uint32_t attributes = 0;
    std::array<float, 3> ambient{}, diffuse{}, specular{}, emissive{};
    float reflectivity = 0.0f;
    float opacity = 0.0f;
};

struct U3dShaderBlock
{
    struct Layer
    {
        int channel = 0;
        QString textureName;
        float intensity = 0.0f;
        uint8_t blendFunction = 0;
        uint8_t blendSource = 0;
        float blendConstant = 0.0f;
        uint8_t mode = 0;
        std::array<float, 16> textureTransform{};
        std::array<float, 16> wrapTransform{};
        uint8_t repeat = 0;
    };
    QString name;
    uint32_t attributes = 0;
    float alphaReference = 0.0f;
    uint32_t alphaFunction = 0;
    uint32_t blendFunction = 0;
    uint32_t renderPasses = 0;
    uint32_t channels = 0;
    uint32_t alphaChannels = 0;
    QString materialName;
    QVector<Layer> layers;
};

struct U3dMeshDeclaration
{
    struct Shading
    {
        uint32_t attributes = 0;
        QVector<uint32_t> layerDimensions;
        uint32_t originalId = 0;
    };
    QString name;
    uint32_t chainIndex = 0;
    uint32_t attributes = 0;
    uint32_t faces = 0, positions = 0, normals = 0, diffuseColours = 0, specularColours = 0, textureCoords = 0;
    QVector<Shading> shadings;
    uint32_t minResolution = 0, maxResolution = 0;
    std::array<uint32_t, 3> quality{};
    /// Positions, normals, texture coordinates, diffuse and specular colours.
    std::array<float, 5> inverseQuantisation{};
    std::array<float, 3> parameters{};
    uint32_t boneCount = 0;
    bool ExcludesNormals() const { return (attributes & 1) != 0; }
};

struct U3dBaseMesh
{
    struct Face
    {
        uint32_t shading = 0;
        std::array<uint32_t, 3> position{};
        std::array<uint32_t, 3> normal{};
        std::array<uint32_t, 3> diffuse{};
        std::array<uint32_t, 3> specular{};
        QVector<std::array<uint32_t, 3>> textureCoords;
    };
    QString name;
    uint32_t chainIndex = 0;
    QVector<std::array<float, 3>> positions;
    QVector<std::array<float, 3>> normals;
    QVector<std::array<float, 4>> diffuseColours;
    QVector<std::array<float, 4>> specularColours;
    QVector<std::array<float, 4>> textureCoords;
    QVector<Face> faces;
    /// The two plain U32s the block ends with (the writer's closing value and the coder's flush).
    bool endsWithZeros = false;
};

struct U3dTextureDeclaration
{
    struct Continuation
    {
        uint8_t compression = 0;
        uint8_t channels = 0;
        uint16_t attributes = 0;
        uint32_t byteCount = 0;
        QVector<QString> urls;
    };
    QString name;
    uint32_t height = 0, width = 0;
    uint8_t imageType = 0;
    QVector<Continuation> continuations;
};

struct U3dTextureContinuation
{
    QString name;
    uint32_t index = 0;
    QByteArray image;
};

struct U3dModifierChain
{
    QString name;
    uint32_t type = 0;
    uint32_t attributes = 0;
    /// The modifier blocks inside, with their offsets in the chain's data.
    std::vector<U3dBlock> blocks;
};

// The block types this decoder reads.
namespace u3dblock {
constexpr uint32_t FileHeader = 0x00443355;
constexpr uint32_t ModifierChain = 0xFFFFFF14;
constexpr uint32_t PriorityUpdate = 0xFFFFFF15;
constexpr uint32_t GroupNode = 0xFFFFFF21;
constexpr uint32_t ModelNode = 0xFFFFFF22;
constexpr uint32_t LightNode = 0xFFFFFF23;
constexpr uint32_t MeshDeclaration = 0xFFFFFF31;
constexpr uint32_t BaseMesh = 0xFFFFFF3B;
constexpr uint32_t ProgressiveMesh = 0xFFFFFF3C;
constexpr uint32_t ShadingModifier = 0xFFFFFF45;
constexpr uint32_t LightResource = 0xFFFFFF51;
constexpr uint32_t LitTextureShader = 0xFFFFFF53;
constexpr uint32_t MaterialResource = 0xFFFFFF54;
constexpr uint32_t TextureDeclaration = 0xFFFFFF55;
constexpr uint32_t TextureContinuation = 0xFFFFFF5C;
} // namespace u3dblock

/// True for the blocks of the continuation section (geometry and image data that follow the
/// declarations).
bool IsContinuationBlock(uint32_t type);

// Parsers of single blocks' data. Each throws ka::Exception on bad data and checks that nothing but
// the coder's closing bytes is left over.
U3dFileHeader ParseFileHeader(const QByteArray& data);
U3dModifierChain ParseModifierChain(const QByteArray& data);
U3dNodeBlock ParseNode(uint32_t type, const QByteArray& data);
U3dShadingModifierBlock ParseShadingModifier(const QByteArray& data);
U3dLightBlock ParseLight(const QByteArray& data);
U3dMaterialBlock ParseMaterial(const QByteArray& data);
U3dShaderBlock ParseShader(const QByteArray& data);
U3dMeshDeclaration ParseMeshDeclaration(const QByteArray& data);
U3dBaseMesh ParseBaseMesh(const QByteArray& data, const U3dMeshDeclaration& declaration);
U3dTextureDeclaration ParseTextureDeclaration(const QByteArray& data);
U3dTextureContinuation ParseTextureContinuation(const QByteArray& data);

/// \brief A whole U3D file, decoded: every block in file order, and what each declares.
struct U3dFile
{
    U3dFileHeader header;
    /// The top-level blocks, header first.
    std::vector<U3dBlock> blocks;
    QVector<U3dModifierChain> chains;
    QVector<U3dNodeBlock> nodes;
    QVector<U3dShadingModifierBlock> shadingModifiers;
    /// Per node (index into nodes): the shading modifiers of its chain (indices into shadingModifiers).
    QVector<QVector<int>> nodeShading;
    QVector<U3dLightBlock> lights;
    QVector<U3dMaterialBlock> materials;
    QVector<U3dShaderBlock> shaders;
    QVector<U3dMeshDeclaration> meshDeclarations;
    /// One per declaration, empty until its continuation was read.
    QVector<U3dBaseMesh> baseMeshes;
    QVector<U3dTextureDeclaration> textures;
    /// Per texture declaration, the images of its continuations (by continuation index).
    QVector<QVector<QByteArray>> textureImages;
    /// Offset where the first continuation block starts (the file length when there is none).
    qint64 continuationStart = 0;

    int FindNode(const QString& name) const;
    int FindMeshDeclaration(const QString& name) const;
    int FindShader(const QString& name) const;
    int FindMaterial(const QString& name) const;
    int FindTexture(const QString& name) const;
    int FindLight(const QString& name) const;
};

/// The format's name of a block type ("progressive mesh continuation"), or "unknown block type"
/// for a type the format does not define.
QString U3dBlockTypeName(uint32_t type);

/// Decodes a file: blocks, header, every declaration and continuation. Throws ka::Exception on
/// anything malformed, including a continuation of something never declared, and on any block this
/// decoder does not decode (naming its type), top-level or in a modifier chain: what it passes is
/// all there is in the file.
U3dFile DecodeU3d(const QByteArray& bytes);

} // namespace ka::testing
