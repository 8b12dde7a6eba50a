// Registration of the data blocks and the GL block's effect creation:
// compile, link and validate each pass, then look up its uniforms and attributes.

#include "Effects/Q5EffectBinaryData.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Effects/Q5CgEffect_GL.h"
#include "Foundation/ConsoleBase.h"
#include "Game/Platform.h"
#include "ObjectModel/MetaStream.h"
#include "Platforms/GL/GLApi.h"

extern GLApi gGL;

void MetaClassDescriber<Q5VertexDeclaration>::Describe(MetaClassDescription* pDesc) {
    pDesc->AddMember("mMask", 0, 0, &MetaClassDescription_Typed<uint32_t>::GetMetaClassDescription);
}

void Q5EffectBinaryData::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Q5EffectBinaryData, mPlatform);
}

void Q5EffectBinaryDataCg::ParameterLocation::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ParameterLocation, mParameter);
    META_MEMBER(pDesc, ParameterLocation, mLocation);
}

void Q5EffectBinaryDataCg::ConstAssignment::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ConstAssignment, mLocation);
    META_MEMBER(pDesc, ConstAssignment, mValue);
}

Q5EffectBinaryDataCg::Pass::Pass() : mStateBlock(Q5RenderStateBlock::kDefault), mStateMask(Q5RenderStateBlock::kDefault) {}

void Q5EffectBinaryDataCg::Pass::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Pass, mVertexProgram);
    META_MEMBER(pDesc, Pass, mFragmentProgram);
    META_MEMBER(pDesc, Pass, mVertexDecl);
    META_MEMBER(pDesc, Pass, mVertexParameters);
    META_MEMBER(pDesc, Pass, mFragmentParameters);
    META_MEMBER(pDesc, Pass, mVertexConstants);
    META_MEMBER(pDesc, Pass, mFragmentConstants);
    META_MEMBER(pDesc, Pass, mStateBlock);
    META_MEMBER(pDesc, Pass, mStateMask);
}

void Q5EffectBinaryDataCg::Technique::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Technique, mTechnique);
    META_MEMBER(pDesc, Technique, mPasses);
}

void Q5EffectBinaryDataCg::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, Q5EffectBinaryDataCg, Q5EffectBinaryData);
    META_MEMBER(pDesc, Q5EffectBinaryDataCg, mTechniques);
}

Q5EffectBinaryDataCg_GL::Q5EffectBinaryDataCg_GL() { mPlatform = Platform::GetPlatformType(); }

MetaClassDescription* Q5EffectBinaryDataCg_GL::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Q5EffectBinaryDataCg_GL>::GetMetaClassDescription();
}

void Q5EffectBinaryDataCg_GL::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, Q5EffectBinaryDataCg_GL, Q5EffectBinaryDataCg);
}

namespace {

void LogInfo(bool program, unsigned name) {
    GLint length = 0;
    if (program) gGL.GetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
    else gGL.GetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) {
        if (program) gGL.GetProgramInfoLog(name, length + 1, nullptr, log.data());
        else gGL.GetShaderInfoLog(name, length + 1, nullptr, log.data());
    }
    ConsoleMessage(0) << log.data() << "\n";
}

// 0 after a logged failure.
unsigned Compile(GLenum kind, const BinaryBuffer& text) {
    if (text.GetDataSize() <= 0) return 0;
    unsigned shader = gGL.CreateShader(kind);
    const GLchar* source = text.GetData();
    const GLint length = text.GetDataSize();
    gGL.ShaderSource(shader, 1, &source, &length);
    gGL.CompileShader(shader);
    GLint ok = 0;
    gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    ConsoleMessage(0) << "Shader compile failed\n";
    LogInfo(false, shader);
    gGL.DeleteShader(shader);
    return 0;
}

// The parameter a uniform name stands for ("p" and the number in lower-case
// hexadecimal without leading zeros, "[0]" after an array), else -1.
int ParameterOfUniform(const char* name) {
    if (name[0] != 'p' || !name[1]) return -1;
    int value = 0, digits = 0;
    const char* c = name + 1;
    for (; *c && *c != '['; ++c, ++digits) {
        int d;
        if (*c >= '0' && *c <= '9') d = *c - '0';
        else if (*c >= 'a' && *c <= 'f') d = *c - 'a' + 10;
        else return -1;
        if (digits == 0 && d == 0 && c[1] && c[1] != '[') return -1;   // leading zero
        value = value * 16 + d;
        if (value >= eFXParam_Count) return -1;
    }
    if (*c && std::strcmp(c, "[0]") != 0) return -1;
    return digits ? value : -1;
}

const char* const kAttributeNames[10] = {"a0", "a1", "a2", "a3", "a4", "a5", "", "a7", "a8", "a9"};

void BuildPass(Q5CgEffect_GL::Pass& pass, const Q5EffectBinaryDataCg::Pass& data) {
    pass.mStateBlock = data.mStateBlock;
    pass.mStateMask = data.mStateMask;
    pass.mVertexShader = Compile(GL_VERTEX_SHADER, data.mVertexProgram);
    pass.mFragmentShader = Compile(GL_FRAGMENT_SHADER, data.mFragmentProgram);
    if (!pass.mVertexShader || !pass.mFragmentShader) return;
    pass.mProgram = gGL.CreateProgram();
    gGL.AttachShader(pass.mProgram, pass.mVertexShader);
    gGL.AttachShader(pass.mProgram, pass.mFragmentShader);
    gGL.LinkProgram(pass.mProgram);
    GLint linked = 0, validated = 0;
    gGL.GetProgramiv(pass.mProgram, GL_LINK_STATUS, &linked);
    if (linked) {
        gGL.ValidateProgram(pass.mProgram);
        gGL.GetProgramiv(pass.mProgram, GL_VALIDATE_STATUS, &validated);
    }
    if (linked && validated) {
        gGL.UseProgram(pass.mProgram);
        // Only the program's active uniforms can have a location: look up those
        // named "p" + a parameter number in hexadecimal, not all 108 names.
        GLint active = 0;
        gGL.GetProgramiv(pass.mProgram, GL_ACTIVE_UNIFORMS, &active);
        for (GLint u = 0; u < active; ++u) {
            char name[64] = "";
            GLsizei length = 0;
            GLint size = 0;
            GLenum kind = 0;
            gGL.GetActiveUniform(pass.mProgram, GLuint(u), GLsizei(sizeof name), &length, &size, &kind, name);
            const int i = ParameterOfUniform(name);
            if (i >= 0) pass.mUniformLocations[i] = gGL.GetUniformLocation(pass.mProgram, name);
        }
        for (int s = 0; s < 10; ++s)
            pass.mAttributeLocations[s] = kAttributeNames[s][0] ? gGL.GetAttribLocation(pass.mProgram, kAttributeNames[s]) : -1;
        gGL.UseProgram(0);
        return;
    }
    ConsoleMessage(0) << (linked ? "Shader validate failed\n" : "Shader link failed\n");
    LogInfo(true, pass.mProgram);
    gGL.DeleteShader(pass.mVertexShader);
    gGL.DeleteShader(pass.mFragmentShader);
    gGL.DeleteProgram(pass.mProgram);
    pass.mVertexShader = pass.mFragmentShader = pass.mProgram = 0;
}

}  // namespace

Q5Effect* Q5EffectBinaryDataCg_GL::CreateEffect(Q5EffectType type) {
    auto* effect = new Q5CgEffect_GL(type);
    effect->mTechniques.reserve(size_t(mTechniques.GetSize()));
    for (const Technique& t : mTechniques) {
        // Ranges are checked when the file is read; a block built in memory is checked here.
        if (t.mTechnique >= 0 && t.mTechnique < eEffectTechnique_Count)
            effect->mTechniqueIndex[t.mTechnique] = int(effect->mTechniques.size());
        effect->mTechniques.emplace_back();
        Q5CgEffect_GL::Technique& gt = effect->mTechniques.back();
        gt.mPasses.resize(size_t(t.mPasses.GetSize()));
        for (int p = 0; p < t.mPasses.GetSize(); ++p) BuildPass(gt.mPasses[size_t(p)], t.mPasses[p]);
    }
    return effect;
}
