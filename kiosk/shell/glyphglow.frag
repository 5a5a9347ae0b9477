#version 440
// One pass of the glyph buttons' glow: the source's alpha blurred along `dirstep` with a Gaussian
// of 101 taps, `spread` texels apart, strengthened by `thickness`, in `color`. The weights are
// exp(-r * r / (2 * sigma * sigma)) for r = 0 to 50 with sigma = 16 / 3.3333, to six significant
// digits, the taps summed from r = -50 to 50: the sums of the Glow of Qt's graphical-effects
// compatibility module at radius 15 and 100 samples, to the bit. In a loop with the tap count
// from a uniform, which the GL driver cannot unroll: its compiler then handles one texture
// fetch, not 101, and a cold start does not wait seconds for it.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float spread;
    vec2 dirstep;
    vec4 color;
    float thickness;
    int reach;
};

layout(binding = 1) uniform sampler2D source;

const float weights[51] = float[](
    1.0, 0.978533, 0.916857, 0.822581, 0.706653, 0.581279, 0.457841, 0.345298, 0.249359, 0.172428,
    0.114167, 0.0723807, 0.0439397, 0.0255412, 0.014216, 0.00757642, 0.00386635, 0.00188925,
    0.000883951, 0.00039602, 0.000169886, 6.97829e-05, 2.74468e-05, 1.03367e-05, 3.72758e-06,
    1.28713e-06, 4.25566e-07, 1.3473e-07, 4.08423e-08, 1.18552e-08, 3.295e-09, 8.76909e-10,
    2.23462e-10, 5.45262e-11, 1.27396e-11, 2.85009e-12, 6.10537e-13, 1.25232e-13, 2.45963e-14,
    4.62568e-15, 8.32975e-16, 1.43628e-16, 2.37136e-17, 3.74891e-18, 5.67499e-19, 8.22574e-20,
    1.14166e-20, 1.51722e-21, 1.93068e-22, 2.35247e-23, 2.74465e-24);
const float weightSum = 12.0319;

void main()
{
    float result = 0.0;
    vec2 pixelStep = dirstep * spread;
    for (int r = -reach; r <= reach; ++r)
        result += weights[abs(r)] * texture(source, qt_TexCoord0 + pixelStep * float(r)).a;
    fragColor = mix(vec4(0.0), color, clamp((result / weightSum) / thickness, 0.0, 1.0)) * qt_Opacity;
}
