/*
 * Keeps pen, paint, transform and path state and turns shape, path, text and image calls into AGG
 * scanline rendering on an attached pixel buffer. Setters for colours, widths, blend mode and the
 * world matrix change only what later draw calls produce. Path commands and several image calls
 * share one path, m_path. That path is flattened, optionally dashed and stroked, then transformed
 * before it reaches the single rasteriser. Two renderer stacks sit over the same buffer: one does
 * plain alpha blending and one dispatches to compositing operators, and useCompositing picks
 * between them from the blend mode.
 */
#pragma once

// The engine's immediate-mode 2D drawing context over AGG: paths, strokes, fills, images,
// patterns and FreeType text into a caller-owned buffer of 32-bit pixels (bytes blue,
// green, red, alpha; straight alpha).

#include "graphics/FontEngine.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_font_cache_manager.h>
#include <agg_image_filters.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include <vector>

// AGG's compositing operators with one mend: AGG 2.6's src-atop takes the blue channel
// from the destination's green. Every other operator is AGG's own.
template <class ColorT, class Order> struct Agg2DCompOpAdaptor {
    typedef ColorT color_type;
    typedef Order order_type;
    typedef typename color_type::value_type value_type;
    typedef typename color_type::calc_type calc_type;
    typedef typename color_type::long_type long_type;
    typedef agg::blender_base<ColorT, Order> base;

    // AGG's operator functions expect a premultiplied source, so the straight colour is
    // premultiplied first: r = 200 with a = 128 becomes about 100. Cover is the pixel's
    // anti-aliasing coverage; it is passed on and scales the source further.
    static AGG_INLINE void blend_pix(unsigned op, value_type* p, value_type r, value_type g,
                                     value_type b, value_type a, agg::cover_type cover)
    {
        r = color_type::multiply(r, a);
        g = color_type::multiply(g, a);
        b = color_type::multiply(b, a);
        if (op == agg::comp_op_src_atop) {
            // Dca' = Sca.Da + Dca.(1 - Sa); Da' = Da
            agg::rgba s = base::get(r, g, b, a, cover);
            agg::rgba d = base::get(p);
            // s already carries the cover, so a half-covered pixel halves s.a before it weakens
            // the destination. With an opaque destination (d.a = 1) and s.a = 0.25, each channel
            // becomes s.c + 0.75·d.c.
            const double s1a = 1 - s.a;
            d.r = s.r * d.a + d.r * s1a;
            d.g = s.g * d.a + d.g * s1a;
            d.b = s.b * d.a + d.b * s1a;
            base::set(p, d);
            return;
        }
        // op indexes AGG's table directly, so it must lie within the table; useCompositing admits
        // only the named operators below BlendAlpha.
        agg::comp_op_table_rgba<ColorT, Order>::g_comp_op_func[op](p, r, g, b, a, cover);
    }
};

// Owns its rasteriser, scanlines, converter chain and both renderer stacks as members. AGG
// renderers and converters keep references to the objects they were built over, so a member-wise
// copy would draw through the source object's members; copying is therefore deleted.
class Agg2D {
public:
    typedef agg::rgba8T<agg::linear> Color;
    typedef agg::order_bgra ComponentOrder;
    typedef agg::blender_rgba<Color, ComponentOrder> Blender;
    typedef Agg2DCompOpAdaptor<Color, ComponentOrder> BlenderComp;
    typedef agg::pixfmt_alpha_blend_rgba<Blender, agg::rendering_buffer> PixFormat;
    // Both pixel formats view the same rendering buffer. PixFormatComp looks up the operator at
    // run time through the adaptor above, while PixFormat has one fixed alpha blend.
    typedef agg::pixfmt_custom_blend_rgba<BlenderComp, agg::rendering_buffer> PixFormatComp;
    typedef agg::renderer_base<PixFormat> RendererBase;
    typedef agg::renderer_base<PixFormatComp> RendererBaseComp;
    typedef agg::renderer_scanline_aa_solid<RendererBase> RendererSolid;
    typedef agg::renderer_scanline_aa_solid<RendererBaseComp> RendererSolidComp;
    typedef agg::span_allocator<Color> SpanAllocator;
    // Gradient colour tables of 256 entries; a gradient position is looked up in one of them.
    typedef agg::pod_auto_array<Color, 256> GradientArray;
    // Clipping in double precision keeps far-away coordinates from overflowing the
    // rasteriser's integer cells.
    typedef agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> Rasterizer;
    typedef agg::scanline_u8 Scanline;
    // Packs runs of equal coverage into one span; a solid colour blends them as one run,
    // pixel for pixel as the unpacked scanline would.
    typedef agg::scanline_p8 PackedScanline;
    // Converters nest in this order: curves are flattened, then optionally dashed and stroked, and
    // the *Transform types apply the world matrix last. Stroke widths and dash lengths are
    // therefore measured in world units and scale with the transform.
    typedef agg::conv_curve<agg::path_storage> ConvCurve;
    typedef agg::conv_stroke<ConvCurve> ConvStroke;
    typedef agg::conv_dash<ConvCurve> ConvDash;
    typedef agg::conv_stroke<ConvDash> ConvDashStroke;
    typedef agg::conv_transform<ConvCurve> PathTransform;
    typedef agg::conv_transform<ConvStroke> StrokeTransform;
    typedef agg::conv_transform<ConvDashStroke> DashStrokeTransform;
    typedef agg::font_engine_freetype_int32 FontEngine;
    typedef agg::font_cache_manager<FontEngine> FontCacheManager;

    // Every enumeration has a fixed underlying type: callers pass stored integers, and
    // values outside the named ones are meaningful (they draw nothing or stretch).
    enum LineJoin : int {
        JoinMiter = agg::miter_join,
        JoinRound = agg::round_join,
        JoinBevel = agg::bevel_join
    };
    enum LineCap : int { CapButt = agg::butt_cap, CapSquare = agg::square_cap, CapRound = agg::round_cap };
    // Vertical alignment reuses the horizontal values: AlignTop equals AlignRight (1) and
    // AlignBottom equals AlignLeft (0). So a y-alignment of 1 means top and 2 means centre.
    enum TextAlignment : int {
        AlignLeft = 0,
        AlignRight = 1,
        AlignCenter = 2,
        AlignTop = AlignRight,
        AlignBottom = AlignLeft
    };
    enum DrawPathFlag : int { FillOnly = 0, StrokeOnly = 1, FillAndStroke = 2, FillWithLineColor = 3 };
    // Values 1 to 9 run with the x position fastest: value = 1 + x index + 3 · y index, where each
    // index is 0 for Min, 1 for Mid and 2 for Max. For example, XMaxYMid is 1 + 2 + 3 = 6.
    enum ViewportOption : int {
        Anisotropic = 0,
        XMinYMin, XMidYMin, XMaxYMin,
        XMinYMid, XMidYMid, XMaxYMid,
        XMinYMax, XMidYMax, XMaxYMax
    };
    // Any filter but NoFilter makes imageFilter() fill the weight table. renderImage samples the
    // nearest pixel only for NoFilter; otherwise it picks a span generator from this value and the
    // table.
    enum ImageFilter : int {
        NoFilter = 0, Bilinear, Hanning, Hermite, Quadric, Bicubic, CatmullRom, Spline16,
        Spline36, Blackman144
    };
    // ResampleOnZoomOut resamples only when the screen-to-image matrix scales by more than 1.125
    // on some axis.
    enum ImageResample : int { NoResample = 0, ResampleAlways, ResampleOnZoomOut };
    enum FontCacheType : int { RasterFontCache = 0, VectorFontCache = 1 };
    // Values 0 to 23 are AGG's own operator numbers and go to the compositing stack.
    enum BlendMode : int {
        BlendClear = agg::comp_op_clear,
        BlendSrc = agg::comp_op_src,
        BlendDst = agg::comp_op_dst,
        BlendSrcOver = agg::comp_op_src_over,
        BlendDstOver = agg::comp_op_dst_over,
        BlendSrcIn = agg::comp_op_src_in,
        BlendDstIn = agg::comp_op_dst_in,
        BlendSrcOut = agg::comp_op_src_out,
        BlendDstOut = agg::comp_op_dst_out,
        BlendSrcAtop = agg::comp_op_src_atop,
        BlendDstAtop = agg::comp_op_dst_atop,
        BlendXor = agg::comp_op_xor,
        BlendAdd = agg::comp_op_plus,
        BlendMultiply = agg::comp_op_multiply,
        BlendScreen = agg::comp_op_screen,
        BlendOverlay = agg::comp_op_overlay,
        BlendDarken = agg::comp_op_darken,
        BlendLighten = agg::comp_op_lighten,
        BlendColorDodge = agg::comp_op_color_dodge,
        BlendColorBurn = agg::comp_op_color_burn,
        BlendHardLight = agg::comp_op_hard_light,
        BlendSoftLight = agg::comp_op_soft_light,
        BlendDifference = agg::comp_op_difference,
        BlendExclusion = agg::comp_op_exclusion,
        // Past the end of AGG's operator table: this mode, like any value outside 0..23, selects
        // the plain alpha-blending stack.
        BlendAlpha = 24
    };
    enum Direction : int { CW = 0, CCW = 1 };

    struct Transformations {
        double affineMatrix[6];
    };

    // A view of caller-owned pixels in the context's layout; it never owns them.
    struct Image {
        // attach leaves this empty (null, 0 by 0) whenever the buffer is null or a dimension is
        // zero.
        agg::rendering_buffer renBuf;

        Image() {}
        Image(unsigned char* buf, unsigned width, unsigned height, int stride);
        void attach(unsigned char* buf, unsigned width, unsigned height, int stride);
        int width() const { return int(renBuf.width()); }
        int height() const { return int(renBuf.height()); }
        bool isEmpty() const { return !renBuf.buf() || renBuf.width() == 0 || renBuf.height() == 0; }
        // In-place conversions between straight and premultiplied channels. A round trip can lose
        // precision: 200 at alpha 128 comes back as 199.
        void premultiply();
        void demultiply();
    };

    Agg2D();
    ~Agg2D();
    Agg2D(const Agg2D&) = delete;
    Agg2D& operator=(const Agg2D&) = delete;

    // Lifecycle
    void attach(unsigned char* buf, unsigned width, unsigned height, int stride);
    void attach(Image& img);
    void initialize(unsigned width, unsigned height);

    // State
    void clipBox(double x1, double y1, double x2, double y2);
    agg::rect_d clipBox() const { return m_clipBox; }
    void clearAll(Color c);
    void clearAll(unsigned r, unsigned g, unsigned b, unsigned a = 255);
    void clearClipBox(Color c);
    void clearClipBox(unsigned r, unsigned g, unsigned b, unsigned a = 255);
    bool inBox(double worldX, double worldY) const;

    void blendMode(BlendMode m);
    BlendMode blendMode() const { return m_blendMode; }
    void imageBlendMode(BlendMode m) { m_imageBlendMode = m; }
    BlendMode imageBlendMode() const { return m_imageBlendMode; }
    void imageBlendColor(Color c) { m_imageBlendColor = c; }
    void imageBlendColor(unsigned r, unsigned g, unsigned b, unsigned a = 255);
    Color imageBlendColor() const { return m_imageBlendColor; }

    void masterAlpha(double a);
    double masterAlpha() const { return m_masterAlpha; }
    void antiAliasGamma(double g);
    double antiAliasGamma() const { return m_antiAliasGamma; }
    void updateRasterizerGamma();

    void fillColor(Color c);
    void fillColor(unsigned r, unsigned g, unsigned b, unsigned a = 255);
    void noFill();
    void lineColor(Color c);
    void lineColor(unsigned r, unsigned g, unsigned b, unsigned a = 255);
    void noLine();
    Color fillColor() const { return m_fillColor; }
    Color lineColor() const { return m_lineColor; }

    void fillLinearGradient(double x1, double y1, double x2, double y2, Color c1, Color c2,
                            double profile = 1.0);
    void lineLinearGradient(double x1, double y1, double x2, double y2, Color c1, Color c2,
                            double profile = 1.0);
    void fillRadialGradient(double x, double y, double r, Color c1, Color c2, double profile = 1.0);
    void lineRadialGradient(double x, double y, double r, Color c1, Color c2, double profile = 1.0);
    void fillRadialGradient(double x, double y, double r, Color c1, Color c2, Color c3);
    void lineRadialGradient(double x, double y, double r, Color c1, Color c2, Color c3);
    void fillRadialGradient(double x, double y, double r);
    void lineRadialGradient(double x, double y, double r);

    void lineWidth(double w);
    double lineWidth() const { return m_lineWidth; }
    void lineCap(LineCap cap);
    LineCap lineCap() const { return m_lineCap; }
    void lineJoin(LineJoin join);
    LineJoin lineJoin() const { return m_lineJoin; }
    void fillEvenOdd(bool evenOddFlag);
    bool fillEvenOdd() const { return m_evenOddFlag; }
    void setDashes(std::vector<float>& list);

    // Transformations
    Transformations transformations() const;
    void transformations(const Transformations& tr);
    void resetTransformations();
    void affine(const agg::trans_affine& tr);
    void affine(const Transformations& tr);
    void rotate(double angle);
    void scale(double sx, double sy);
    void skew(double sx, double sy);
    void translate(double x, double y);
    void parallelogram(double x1, double y1, double x2, double y2, const double* para);
    void viewport(double worldX1, double worldY1, double worldX2, double worldY2,
                  double screenX1, double screenY1, double screenX2, double screenY2,
                  ViewportOption opt = XMidYMid);
    void worldToScreen(double& x, double& y) const;
    void screenToWorld(double& x, double& y) const;
    double worldToScreen(double scalar) const;
    double screenToWorld(double scalar) const;
    void alignPoint(double& x, double& y) const;

    // Basic shapes
    void line(double x1, double y1, double x2, double y2);
    void drawLineCust(double x1, double y1, double x2, double y2);
    void triangle(double x1, double y1, double x2, double y2, double x3, double y3);
    void rectangle(double x1, double y1, double x2, double y2);
    void roundedRect(double x1, double y1, double x2, double y2, double r);
    void roundedRect(double x1, double y1, double x2, double y2, double rx, double ry);
    void roundedRect(double x1, double y1, double x2, double y2, double rxBottom,
                     double ryBottom, double rxTop, double ryTop);
    void ellipse(double cx, double cy, double rx, double ry);
    void arc(double cx, double cy, double rx, double ry, double start, double sweep);
    void star(double cx, double cy, double r1, double r2, double startAngle, int numRays);
    void curve(double x1, double y1, double x2, double y2, double x3, double y3);
    void curve(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
               double y4);
    void polygon(double* xy, int numPoints);
    void polyline(double* xy, int numPoints);

    // Text
    void flipText(bool flip);
    void font(const char* fileName, double height, bool bold = false, bool italic = false,
              FontCacheType ch = RasterFontCache, double angle = 0.0);
    double fontHeight() const { return m_fontHeight; }
    void setFontHeight(float fontHeight);
    void textAlignment(TextAlignment alignX, TextAlignment alignY);
    bool textHints() const { return m_textHints; }
    void textHints(bool hints) { m_textHints = hints; }
    // Radians; outline glyphs of later texts turn by it about the text's anchor point.
    void textAngle(double angle) { m_textAngle = angle; }
    double textAngle() const { return m_textAngle; }
    double textWidth(std::vector<unsigned int>& text);
    void text(double x, double y, std::vector<unsigned int>& text, bool roundOff = false,
              double dx = 0.0, double dy = 0.0);

    // Path commands
    void resetPath();
    void moveTo(double x, double y);
    void moveRel(double dx, double dy);
    void lineTo(double x, double y);
    void lineRel(double dx, double dy);
    void horLineTo(double x);
    void horLineRel(double dx);
    void verLineTo(double y);
    void verLineRel(double dy);
    void arcTo(double rx, double ry, double angle, bool largeArcFlag, bool sweepFlag, double x,
               double y);
    void arcRel(double rx, double ry, double angle, bool largeArcFlag, bool sweepFlag,
                double dx, double dy);
    void quadricCurveTo(double xCtrl, double yCtrl, double xTo, double yTo);
    void quadricCurveRel(double dxCtrl, double dyCtrl, double dxTo, double dyTo);
    void quadricCurveTo(double xTo, double yTo);
    void quadricCurveRel(double dxTo, double dyTo);
    void cubicCurveTo(double xCtrl1, double yCtrl1, double xCtrl2, double yCtrl2, double xTo,
                      double yTo);
    void cubicCurveRel(double dxCtrl1, double dyCtrl1, double dxCtrl2, double dyCtrl2,
                       double dxTo, double dyTo);
    void cubicCurveTo(double xCtrl2, double yCtrl2, double xTo, double yTo);
    void cubicCurveRel(double dxCtrl2, double dyCtrl2, double dxTo, double dyTo);
    void addEllipse(double cx, double cy, double rx, double ry, Direction dir);
    void addLine(double x1, double y1, double x2, double y2);
    void closePolygon();
    void drawPath(DrawPathFlag flag = FillAndStroke);

    // Images and patterns
    void imageFilter(ImageFilter f);
    ImageFilter imageFilter() const { return m_imageFilter; }
    void imageResample(ImageResample f) { m_imageResample = f; }
    ImageResample imageResample() const { return m_imageResample; }
    // Builds a path around the destination, replacing whatever path was being built. Image corners
    // are edge coordinates, so the whole-image overload passes width() and height().
    void transformImage(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                        double dstX1, double dstY1, double dstX2, double dstY2);
    void transformImage(const Image& img, double dstX1, double dstY1, double dstX2, double dstY2);
    void transformImage(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                        const double* parallelogram);
    void transformImage(const Image& img, const double* parallelogram);
    // Unlike transformImage, keeps the caller's current path as the shape to fill; the destination
    // rectangle only fixes where the image lands.
    void transformImagePath(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                            double dstX1, double dstY1, double dstX2, double dstY2);
    void transformImagePath(const Image& img, double dstX1, double dstY1, double dstX2,
                            double dstY2);
    void transformImagePath(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2,
                            const double* parallelogram);
    void transformImagePath(const Image& img, const double* parallelogram);
    // Source corners are inclusive pixel indices clipped to the image. Only the anchor passes
    // through the world transform, so the image is neither scaled nor rotated. Only the low eight
    // bits of alpha are used.
    void blendImage(Image& img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX,
                    double dstY, unsigned alpha = 255);
    void blendImage(Image& img, double dstX, double dstY, unsigned alpha = 255);
    // Maps the image through matrix alone, without the world transform, using bilinear sampling
    // and transparent pixels outside the image. It replaces the current path with the buffer's
    // outline and always uses the plain stack.
    void blendImage(Image& img, agg::trans_affine& matrix);
    // Overwrites destination pixels with no blending, whatever the blend mode; placement and
    // clipping match blendImage.
    void copyImage(Image& img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX,
                   double dstY);
    void copyImage(Image& img, double dstX, double dstY);
    // Fills the current path with the image region (x1, y1)-(x2, y2). The region is mapped onto
    // the parallelogram and then through the world transform.
    void renderImage(const Image& img, int x1, int y1, int x2, int y2, const double* parl);
    // Strokes the stored path with the image as a line pattern in buffer pixels, ignoring the
    // world transform and the blend mode.
    void patternStroke(Image& img);
    void patternStrokePow2(Image& img);
    // Tiles the image from buffer pixel (0, 0) across the stored, untransformed path.
    void patternFill(Image& img);

    // Low-level rendering of what the rasteriser holds and of raster glyph scanlines.
    void render(bool fillColor);
    template <class Adaptor, class EmbeddedScanline>
    void render(Adaptor& ras, EmbeddedScanline& sl);

    // Dashing switch: callers clear it to make later strokes solid again.
    bool m_dashesEnabled;

private:
    void updateApproximationScale();
    void addPathToRasterizer(bool fillSide);
    // False means nothing reached the rasteriser; each caller then returns without drawing.
    template <class VertexSource> bool addToRasterizer(VertexSource& vs);
    // Checked by renderImage and the pattern routines; when false they draw nothing.
    bool pathIsDrawable() const;
    void strokeGlyph(const agg::glyph_cache* glyph, double x, double y,
                     const agg::trans_affine& glyphTransform);
    bool dashCountIsBounded() const;
    // For example, BlendSrcOver (3) gives true, while BlendAlpha (24) or a negative stored value
    // gives false.
    bool useCompositing() const { return m_blendMode >= 0 && m_blendMode < BlendAlpha; }
    template <class BaseRen, class SolidRen, class Source, class Sl>
    void renderWithPaint(BaseRen& base, SolidRen& solid, Source& source, Sl& sl, bool fillSide);
    void setGradientTable(GradientArray& table, Color c1, Color c2, double profile);
    template <class Pattern> void patternStrokeWith(Image& img);
    // Used by blendImage and copyImage; it fills rect, dx and dy only when it returns true.
    bool placeImageRect(const Image& img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX,
                        double dstY, agg::rect_i& rect, int& dx, int& dy) const;

    // The attached target; blendImage with a matrix covers its full width and height.
    agg::rendering_buffer m_rbuf;
    PixFormat m_pixFormat;
    PixFormatComp m_pixFormatComp;
    RendererBase m_renBase;
    RendererBaseComp m_renBaseComp;
    RendererSolid m_renSolid;
    RendererSolidComp m_renSolidComp;

    // Span buffer reused by renderImage; blendImage with a matrix and patternFill allocate their
    // own.
    SpanAllocator m_allocator;
    agg::rect_d m_clipBox;

    BlendMode m_blendMode;
    BlendMode m_imageBlendMode;
    Color m_imageBlendColor;

    Scanline m_scanline;
    PackedScanline m_packedScanline;
    // Shared by the filled draws. The image routines reset it first, so shapes from an earlier
    // call never leak into the next.
    Rasterizer m_rasterizer;

    double m_masterAlpha;
    double m_antiAliasGamma;

    Color m_fillColor;
    Color m_lineColor;
    GradientArray m_fillGradient;
    GradientArray m_lineGradient;

    LineCap m_lineCap;
    LineJoin m_lineJoin;

    int m_fillGradientFlag;
    int m_lineGradientFlag;
    agg::trans_affine m_fillGradientMatrix;
    agg::trans_affine m_lineGradientMatrix;
    double m_fillGradientD1;
    double m_lineGradientD1;
    double m_fillGradientD2;
    double m_lineGradientD2;

    double m_textAngle;
    TextAlignment m_textAlignX;
    TextAlignment m_textAlignY;
    bool m_textHints;
    double m_fontHeight;
    FontCacheType m_fontCacheType;

    ImageFilter m_imageFilter;
    ImageResample m_imageResample;
    // Left as it was when NoFilter is chosen, because nearest-neighbour sampling never reads it.
    agg::image_filter_lut m_imageFilterLut;

    // The one path behind drawing: path commands build it, transformImage rebuilds it, and
    // blendImage with a matrix overwrites it with the buffer outline.
    agg::path_storage m_path;
    // World-to-screen matrix; renderImage appends it after the image-to-parallelogram mapping.
    agg::trans_affine m_transform;

    ConvCurve m_convCurve;
    ConvStroke m_convStroke;
    ConvDash m_convDash;
    ConvDashStroke m_convDashStroke;

    // m_pathTransform is what renderImage rasterises: m_path with curves flattened and the world
    // matrix applied.
    PathTransform m_pathTransform;
    StrokeTransform m_strokeTransform;
    DashStrokeTransform m_dashStrokeTransform;

    bool m_evenOddFlag;
    double m_lineWidth;
    DrawPathFlag m_drawPathFlag;
    bool m_initialized;
    double m_approxScale;
    // Period of the dash pattern in world units; 0 when no pair is set.
    double m_dashPeriod;

    FontEngine m_fontEngine;
    FontCacheManager m_fontCacheManager;
};

