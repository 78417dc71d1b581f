#include "numerics/uANN.h"

#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>

namespace {

using fraymind_test::DrawFor;
using fraymind_test::MaxDraw;
using fraymind_test::TScriptedRandom;

/// The activation as the network uses it, on a value worked out by hand.
double S(double a) {
    return 1.0 / (1.0 + std::exp(-a / 0.8));
}

FNumArray Flat(const std::map<int, double>& set) {
    FNumArray w(42, 0.0);
    for (const auto& [index, value] : set)
        w[index] = value;
    return w;
}

TEST(NeuralNetTest, NewNetworkIsTwoEightTwoWithWeightsDrawnInFlatOrder) {
    TScriptedRandom rng;
    // Weight i gets the draw for 100 * i, that is (100 * i - 5000) / 10000.
    for (int i = 0; i < 42; ++i)
        rng.Push(DrawFor(10000, 100 * i));
    const TNeuralNet net(rng);

    EXPECT_EQ(rng.Draws(), 42u);
    ASSERT_EQ(net.Layers.size(), 2u);
    EXPECT_EQ(net.Layers[0].NeuronCount, 8);
    EXPECT_EQ(net.Layers[1].NeuronCount, 2);
    ASSERT_EQ(net.Layers[0].Neurons.size(), 8u);
    ASSERT_EQ(net.Layers[1].Neurons.size(), 2u);
    for (const TNeuron& n : net.Layers[0].Neurons)
        EXPECT_EQ(n.InputCount, 3);
    for (const TNeuron& n : net.Layers[1].Neurons)
        EXPECT_EQ(n.InputCount, 9);
    EXPECT_EQ(net.WeightCount(), 42);

    const FNumArray w = net.CollectWeights();
    ASSERT_EQ(w.size(), 42u);
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(w[i], (100 * i - 5000) / 10000.0) << "weight " << i;
}

TEST(NeuralNetTest, RandomWeightsAreTenThousandthsFromMinusHalfTo04999) {
    TScriptedRandom extremes;
    extremes.Push(0);
    extremes.Push(MaxDraw);
    EXPECT_EQ(TNeuralNet::RandomWeight(extremes), -0.5);
    EXPECT_EQ(TNeuralNet::RandomWeight(extremes), 0.4999);

    TScriptedRandom rng(12345);
    for (int n = 0; n < 20; ++n) {
        const TNeuralNet net(rng);
        for (const double w : net.CollectWeights()) {
            EXPECT_GE(w, -0.5);
            EXPECT_LE(w, 0.4999);
            EXPECT_EQ(w, std::nearbyint(w * 10000) / 10000.0) << w;
        }
    }
}

// Loading 0..41 shows where every flat index lands in the layers.
TEST(NeuralNetTest, FlatOrderIsLayersThenNeuronsThenInputsThenBias) {
    TScriptedRandom rng;
    TNeuralNet net(rng);
    FNumArray w(42);
    for (int i = 0; i < 42; ++i)
        w[i] = i;
    net.LoadWeights(w);

    EXPECT_EQ(net.Layers[0].Neurons[0].Weights[2], 2.0);  // bias of hidden neuron 0
    EXPECT_EQ(net.Layers[1].Neurons[0].Weights[0], 24.0); // output 0, from hidden 0
    EXPECT_EQ(net.Layers[1].Neurons[1].Weights[8], 41.0); // bias of output neuron 1
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(net.Layers[0].Neurons[j].Weights[k], 3 * j + k);
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(net.Layers[1].Neurons[m].Weights[k], 24 + 9 * m + k);
    EXPECT_EQ(net.CollectWeights(), w);
}

TEST(NeuralNetTest, LoadWeightsCopiesWhatItIsGivenAndIgnoresTheRest) {
    TScriptedRandom rng(5);
    TNeuralNet net(rng);
    const FNumArray original = net.CollectWeights();
    net.LoadWeights(original);
    EXPECT_EQ(net.CollectWeights(), original);

    FNumArray longer(50);
    for (int i = 0; i < 50; ++i)
        longer[i] = 0.5 * i;
    net.LoadWeights(longer);
    longer[0] = 99; // the network keeps no reference to the array
    const FNumArray loaded = net.CollectWeights();
    ASSERT_EQ(loaded.size(), 42u);
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(loaded[i], 0.5 * i);

    net.LoadWeights(FNumArray{7, 8});
    const FNumArray partly = net.CollectWeights();
    EXPECT_EQ(partly[0], 7);
    EXPECT_EQ(partly[1], 8);
    EXPECT_EQ(partly[2], 1.0);
}

struct EvaluateCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const EvaluateCase& c) {
        return os << c.Name;
    }
    std::map<int, double> Weights; ///< flat index -> weight; the others are 0
    FNumArray Expected;
};

class NeuralNetEvaluateTest : public testing::TestWithParam<EvaluateCase> {};

// Inputs (1, 0.25) for every case, so that swapping the two inputs changes the answer.
TEST_P(NeuralNetEvaluateTest, HandSetWeightsGiveKnownOutputs) {
    const EvaluateCase& c = GetParam();
    TScriptedRandom rng;
    TNeuralNet net(rng);
    net.LoadWeights(Flat(c.Weights));
    const FNumArray out = net.Evaluate(FNumArray{1.0, 0.25});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0], c.Expected[0]);
    EXPECT_DOUBLE_EQ(out[1], c.Expected[1]);
}

const double OneOverOnePlusE = 1.0 / (1.0 + std::exp(1.0));

INSTANTIATE_TEST_SUITE_P(
    Cases, NeuralNetEvaluateTest,
    testing::Values(
        EvaluateCase{"AllZero", {}, {0.5, 0.5}},
        // A bias acts on the input -1: it is subtracted.
        EvaluateCase{"OutputOneBias", {{41, 0.8}}, {0.5, OneOverOnePlusE}},
        EvaluateCase{"OutputZeroNegativeBias", {{32, -0.8}}, {0.731058578630005, 0.5}},
        // All hidden neurons give 0.5; output 1 reads hidden 0 through weight 33.
        EvaluateCase{"OutputOneFromHiddenZero", {{33, 2.0}}, {0.5, S(1.0)}},
        EvaluateCase{"InputZeroToHiddenZero", {{0, 0.8}, {24, 1.0}}, {S(S(0.8)), 0.5}},
        EvaluateCase{"InputOneToHiddenZero", {{1, 0.8}, {24, 1.0}}, {S(S(0.2)), 0.5}},
        EvaluateCase{"HiddenZeroBias", {{2, 0.8}, {24, 1.0}}, {S(OneOverOnePlusE), 0.5}},
        EvaluateCase{"HiddenSevenToOutputOne", {{21, 0.8}, {40, 1.0}}, {0.5, S(S(0.8))}},
        EvaluateCase{"HiddenOneToOutputZero",
                     {{4, -0.4}, {25, 2.0}, {32, 1.0}},
                     {S(2.0 * S(-0.1) - 1.0), 0.5}}),
    [](const testing::TestParamInfo<EvaluateCase>& info) { return info.param.Name; });

TEST(NeuralNetTest, EvaluateRejectsAWrongNumberOfInputs) {
    TScriptedRandom rng(9);
    const TNeuralNet net(rng);
    for (const FNumArray& inputs : {FNumArray{}, FNumArray{0.3}, FNumArray{0.3, 0.1, 0.2}}) {
        SCOPED_TRACE(testing::Message() << inputs.size() << " inputs");
        EXPECT_TRUE(net.Evaluate(inputs).empty());
        double out[2] = {-7, -7};
        EXPECT_FALSE(net.Evaluate(inputs.data(), static_cast<int>(inputs.size()), out));
        EXPECT_EQ(out[0], -7);
        EXPECT_EQ(out[1], -7);
    }
    const FNumArray out = net.Evaluate(FNumArray{-1, 1});
    ASSERT_EQ(out.size(), 2u);
    for (const double v : out) {
        EXPECT_GT(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

TEST(NeuralNetTest, Squash) {
    EXPECT_NEAR(TNeuralNet::Squash(0.8, 0.8), 0.731059, 1e-6);
    EXPECT_NEAR(TNeuralNet::Squash(-0.8, 0.8), 0.268941, 1e-6);
    for (const double p : {0.8, 1.0, -3.0, 1e-9})
        EXPECT_EQ(TNeuralNet::Squash(0, p), 0.5);
}

} // namespace
